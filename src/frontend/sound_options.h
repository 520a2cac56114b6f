#pragma once
// The options' second page, "Sound and controls": the music's and the effects' volumes
// ("MusicVolume", "EffectsVolume", 0..1) and whether the race's driving buttons stay on screen
// without a touch ("TouchButtons"). "Sound" stays the master switch on the first page. Each is
// stored and applied as it changes: the volumes to the mix, the buttons to a running race.
//
// The page lies over the options panel: opening it hides the panel's own widgets (the panel
// stays up, so a race's pause menu still sees the options open), its Back brings them back.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/ui/widgets.h"

namespace torvex {

class SoundOptions : public Component {
public:
    // Editor values.
    GameObject* page = nullptr;     ///< this page, a child of the options panel
    Slider* musicVolume = nullptr;  ///< 0..1
    Slider* effectsVolume = nullptr;
    Text* musicCaption = nullptr;
    Text* effectsCaption = nullptr;
    Toggle* touchButtons = nullptr;

    void Start() override;

    /// Handlers: open the page over the options, and back to them.
    void Open();
    void Back();

    /// The stored volumes into the mix: at the game's start, and after the store changed.
    static void ApplyStoredVolumes();
    /// "Music volume: 80%".
    static std::string VolumeCaption(const char* what, float volume);

private:
    void MusicChanged(float volume);
    void EffectsChanged(float volume);
    void TouchButtonsChanged(bool always);

    std::vector<GameObject*> hidden;  // the options' own widgets this page hid
};

}  // namespace torvex
