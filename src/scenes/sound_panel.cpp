/*
 * Builds the sound page's widgets and hands pointers to them to a SoundOptions component, which
 * the opening and Back buttons call. The component sits on the options panel and the page is the
 * panel's child, so hiding the page leaves the component's own object active. The caller gets the
 * component back, with its page, captions, sliders and toggle filled in.
 */
#include "scenes/sound_panel.h"

#include "frontend/sound_options.h"
#include "scenes/kit_widgets.h"

namespace torvex {

using namespace kit;

SoundOptions& BuildSoundPage(GameObject& panel, bool inRace) {
    auto& sound = panel.AddComponent<SoundOptions>();
    // Bottom right of the options, beside their Back.
    AddButton(panel, "SoundOptions", "Sound…", Centred(400, -385, 400, 90), sound, &SoundOptions::Open);

    auto& page = panel.scene().CreateObject("SoundPage", &panel.transform());
    sound.page = &page;
    if (inRace) AddImage(page, "SoundDim", "", Centred(0, 0, 4000, 4000), {0, 0, 0, 0.5f});
    AddImage(page, "SoundPageBack", "", Centred(0, 0, 1320, 940), inRace ? kPanel : Color{0.03f, 0.04f, 0.06f, 0.8f});
    AddText(page, "SoundTitle", "Sound and controls", Centred(0, 395, 900, 90), 68);

    // Builds one volume row around height y: caption 65 above, thin track and slider on the same
    // line. The slider is returned and the caption goes out through the pointer, its text left
    // empty here.
    auto volume = [&](const char* name, float y, Text** caption) {
        *caption = &AddText(page, std::string(name) + "Caption", "", Centred(-30, y + 65, 1140, 50), 38, Text::Align::Left);
        AddImage(page, std::string(name) + "Track", "", Centred(0, y, 1200, 12), {1, 1, 1, 0.14f});
        auto& slider = AddWidget<Slider>(page, name, Centred(0, y, 1200, 60));
        slider.minValue = 0;
        slider.maxValue = 1;
        // Set silently, so building the page does not itself announce a change of volume.
        slider.SetValueWithoutNotify(1);
        return &slider;
    };
    sound.musicVolume = volume("MusicVolume", 200, &sound.musicCaption);
    sound.effectsVolume = volume("EffectsVolume", 20, &sound.effectsCaption);
    AddText(page, "SoundMaster", "Sound and music on or off: the first page", Centred(-30, -70, 1140, 44), 30,
            Text::Align::Left, kMuted);

    auto& pads = AddWidget<Toggle>(page, "TouchButtonsToggle", Centred(0, -190, 1140, 80));
    pads.label = "Driving buttons always on screen";
    sound.touchButtons = &pads;
    AddText(page, "TouchButtonsNote", "Off: they show at the first touch of a touch screen", Centred(-30, -255, 1140, 44),
            30, Text::Align::Left, kMuted);

    AddButton(page, "SoundBack", "Back", Centred(0, -385, 300, 90), sound, &SoundOptions::Back, true);
    // The page starts hidden, with its widgets already built.
    page.SetActive(false);
    return sound;
}

}  // namespace torvex
