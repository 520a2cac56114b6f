/*
 * Lays out the options as widgets on a canvas and ties them to the Options component that acts on
 * them. BuildOptionsPanel makes the panel, puts Options on it and fills that component's pointers
 * with the widgets as they are created; buttons and toggles call its methods. It then adds the
 * graphics page, which is a sibling of the panel, and the sound page. One flag separates the two
 * uses: in a race the panel starts hidden over a dimmed view, on the options screen it starts
 * visible.
 */
#include "scenes/options_panel.h"

#include "frontend/graphics_options.h"
#include "frontend/options.h"
#include "scenes/kit_widgets.h"
#include "scenes/race_controls_art.h"
#include "scenes/sound_panel.h"

namespace torvex {

using namespace kit;

namespace {

/// The graphics panel beside the options panel, opened by a button on it and taking its place.
void BuildGraphicsPanel(GameObject& parent, GameObject& optionsPanel, bool inRace) {
    Scene& scene = parent.scene();
    // On an object of its own that stays active, so that it starts with the scene and the
    // open button names the stored preset from the first.
    auto& graphics = scene.CreateObject("GraphicsOptions", &parent.transform()).AddComponent<GraphicsOptions>();
    // A sibling of the options panel, not its child: it could not be shown while the options panel
    // is hidden if it hung under it.
    auto& panel = scene.CreateObject("GraphicsPanel", &parent.transform());
    graphics.optionsPanel = &optionsPanel;
    graphics.graphicsPanel = &panel;
    // High is only the caption the button is born with; GraphicsOptions holds the pointer so that
    // it can replace it with the stored preset's name.
    graphics.openButton = &AddButton(optionsPanel, "OpenGraphics", GraphicsCaption(QualityPreset::High),
                                     Centred(-400, -385, 400, 90), graphics, &GraphicsOptions::Open);
    // The options panel's own dim is hidden along with that panel, so in a race this page brings
    // one of the same strength and the view behind does not brighten between the two.
    if (inRace) AddImage(panel, "GraphicsDim", "", Centred(0, 0, 4000, 4000), {0, 0, 0, 0.5f});
    AddImage(panel, "GraphicsBack", "", Centred(0, 0, 1320, 940), inRace ? kPanel : Color{0.03f, 0.04f, 0.06f, 0.8f});
    AddText(panel, "GraphicsTitle", "Graphics", Centred(0, 395, 800, 90), 68);
    AddText(panel, "PresetCaption", "Quality", Centred(-30, 300, 1140, 50), 38, Text::Align::Left, kMuted);
    struct Preset {
        const char* handler;
        const char* label;
        void (GraphicsOptions::*press)();
    } presets[] = {{"SelectLow", "Low", &GraphicsOptions::SelectLow},
                   {"SelectMedium", "Medium", &GraphicsOptions::SelectMedium},
                   {"SelectHigh", "High", &GraphicsOptions::SelectHigh},
                   {"SelectCustom", "Custom", &GraphicsOptions::SelectCustom}};
    // Four buttons 290 wide at a step of 320 have their centres at -480, -160, 160 and 480,
    // leaving gaps of 30. The loop runs to kPresets, so the table above needs at least that many
    // entries, in the order that `checks` is indexed by.
    float x = -480;
    for (int i = 0; i < GraphicsOptions::kPresets; ++i) {
        Button& b = AddButton(panel, presets[i].handler, presets[i].label, Centred(x, 225, 290, 90), graphics,
                              presets[i].press);
        // The mark is placed from the button's centre: the first button, at (-480, 225), gets it
        // at (-353, 260).
        const UiRect& r = b.rect;
        graphics.checks[i] = &AddImage(panel, std::string("Check") + presets[i].handler, race_art::kCheck,
                                       Centred(r.x + r.width / 2 - 18, r.y + r.height / 2 - 10, 48, 48))
                                  .gameObject();
        x += 320;
    }
    // One button a setting, stepping through its choices.
    struct Setting {
        const char* handler;
        void (GraphicsOptions::*press)();
    } settings[] = {{"NextRenderScale", &GraphicsOptions::NextRenderScale},
                    {"NextShadows", &GraphicsOptions::NextShadows},
                    {"NextAntiAliasing", &GraphicsOptions::NextAntiAliasing},
                    {"NextDrawDistance", &GraphicsOptions::NextDrawDistance},
                    {"NextScenery", &GraphicsOptions::NextScenery}};
    // Rows 80 high at a step of 95: the five entries land at 110, 15, -80, -175 and -270. The last
    // ends at -310, 30 above the Back button, so a sixth row would run into it.
    float y = 110;
    for (int i = 0; i < GraphicsOptions::kSettings; ++i) {
        // Built without a label; the pointer kept in `settings` lets the component write the
        // current choice on it.
        graphics.settings[i] = &AddButton(panel, settings[i].handler, "", Centred(0, y, 900, 80), graphics,
                                          settings[i].press);
        y -= 95;
    }
    AddButton(panel, "CloseGraphics", "Back", Centred(0, -385, 300, 90), graphics, &GraphicsOptions::Close, true);
    // Hidden at first in both uses, unlike the options panel, which is hidden only in a race.
    panel.SetActive(false);
}

}  // namespace

Options& BuildOptionsPanel(GameObject& parent, const std::array<GameObject*, 4>& cameraRigs, bool inRace) {
    Scene& scene = parent.scene();
    auto& panel = scene.CreateObject("OptionsPanel", &parent.transform());
    auto& options = panel.AddComponent<Options>();
    if (inRace) {
        // Options learns of its panel only in a race; on the options screen this pointer keeps its
        // default.
        options.thisPanel = &panel;
        // Over the race, which stays frozen behind it.
        AddImage(panel, "OptionsDim", "", Centred(0, 0, 4000, 4000), {0, 0, 0, 0.5f});
    }
    // Off the race, the turning car shows through a little.
    AddImage(panel, "OptionsBack", "", Centred(0, 0, 1320, 940), inRace ? kPanel : Color{0.03f, 0.04f, 0.06f, 0.8f});
    AddText(panel, "OptionsTitle", "Options", Centred(0, 395, 800, 90), 68);
    // The index order is fixed by the callers: chase, high chase, nose, driver, the same as the
    // buttons below. The options screen and the online race pass four nulls.
    options.backCam1 = cameraRigs[0];
    options.backCam2 = cameraRigs[1];
    options.noseCam = cameraRigs[2];
    options.driverCam = cameraRigs[3];

    // A caption over each group, from the panel's left edge.
    auto caption = [&](std::string_view name, const std::string& text, float y) -> Text& {
        return AddText(panel, name, text, Centred(-30, y, 1140, 50), 38, Text::Align::Left, kMuted);
    };
    // A check mark on a button's top right corner.
    auto check = [&](std::string_view name, const Button& b) {
        const UiRect& r = b.rect;
        return &AddImage(panel, name, race_art::kCheck, Centred(r.x + r.width / 2 - 18, r.y + r.height / 2 - 10, 48, 48))
                    .gameObject();
    };

    caption("CameraCaption", "Race camera", 300);
    struct Cam {
        const char* handler;
        const char* label;
        void (Options::*press)();
        // Address of the Options field that receives this button's check mark, so one loop can
        // fill four separately named fields.
        GameObject** mark;
    } cams[] = {{"SelectCam1", "Chase", &Options::SelectCam1, &options.checkCam1},
                {"SelectCam2", "High chase", &Options::SelectCam2, &options.checkCam2},
                {"SelectCam3", "Nose", &Options::SelectCam3, &options.checkCam3},
                {"SelectCam4", "Driver", &Options::SelectCam4, &options.checkCam4}};
    float x = -480;
    for (const Cam& c : cams) {
        Button& b = AddButton(panel, c.handler, c.label, Centred(x, 225, 290, 90), options, c.press);
        *c.mark = check(std::string("Check") + c.handler, b);
        x += 320;
    }

    caption("SteeringCaption", "Steering", 125);
    Button& touch = AddButton(panel, "SelectTouch", "On-screen buttons", Centred(-235, 50, 450, 90), options,
                              &Options::SelectTouch);
    Button& tilt = AddButton(panel, "SelectGyro", "Tilt", Centred(235, 50, 450, 90), options, &Options::SelectGyro);
    options.checkTouch = check("CheckTouch", touch);
    options.checkGyro = check("CheckGyro", tilt);
    options.textTilt = &AddText(panel, "TiltSource", "", Centred(0, -25, 1200, 44), 30, Text::Align::Center, kMuted);

    options.textSteeringRate = &AddText(panel, "SteeringRate", "", Centred(-30, -95, 1140, 50), 38, Text::Align::Left);
    AddImage(panel, "SliderTrack", "", Centred(0, -160, 1200, 12), {1, 1, 1, 0.14f});  // the track, on the dark panel
    auto& slider = AddWidget<Slider>(panel, "SliderSteeringRate", Centred(0, -160, 1200, 60));
    // The steering rate runs from half to double. The slider is set to 1 without telling
    // listeners, so building the panel does not count as the player changing the rate.
    slider.minValue = 0.5f;
    slider.maxValue = 2.0f;
    slider.SetValueWithoutNotify(1.0f);
    options.sliderSteeringRate = &slider;

    auto toggle = [&](std::string_view name, const char* label, float tx, void (Options::*changed)()) {
        auto& t = AddWidget<Toggle>(panel, name, Centred(tx, -265, 480, 80));
        t.label = label;
        // The listener outlives this function, so it copies the method pointer and refers only to
        // the component. The toggle's new value is not passed on, as the Options methods take no
        // argument.
        t.onValueChanged.AddListener([&options, changed](bool) { (options.*changed)(); });
        return &t;
    };
    options.damage = toggle("DamageToggle", "Damage", -300, &Options::Damage);
    options.sound = toggle("SoundToggle", "Sound and music", 300, &Options::Sounds);

    AddButton(panel, "Back", "Back", Centred(0, -385, 300, 90), options, &Options::Back, true);
    // Goes under `parent`, so hiding the options panel below leaves the graphics component's
    // object active.
    BuildGraphicsPanel(parent, panel, inRace);
    BuildSoundPage(panel, inRace);
    // The check marks name this art. A race registers it through its display controls as well; the
    // second call finds the pictures there and adds none.
    scene.AddVisuals(race_art::RegisterRaceControlArt);
    if (inRace) panel.SetActive(false);
    return options;
}

}  // namespace torvex
