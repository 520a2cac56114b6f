#pragma once
// The race's keys and pad buttons beside the pause menu's own: "Reset" does what the race
// display's reset button does (not while paused: the car would jump in a frozen race), and
// "Camera" steps to the next of the four cameras and stores it, as the options do.

#include "platform/engine/component.h"

namespace torvex {

class Options;
class OptionsCanvas;

class RaceKeys : public Component {
public:
    OptionsCanvas* canvas = nullptr;  ///< the reset button's
    Options* options = nullptr;       ///< the race's options panel

    void Start() override;
    void Update() override;

    /// The camera after the stored one: 1, 2, 3, 4, then 1 again; 2 when none is stored
    /// (1 is then in use) or the stored one is not a camera.
    static int NextCamera();

private:
    bool resetHeld = false, cameraHeld = false;
};

}  // namespace torvex
