#pragma once
// The race's controls on its "Canvas": the pause button and the two pause menus (offline and
// online, with the keys and pad buttons listed), the DRS button, the damage bar with the pits
// message, the reset button, the on-screen driving buttons of both steering methods, the
// options panel, and the race's own keys.

#include <array>

#include "core/race_setup.h"
namespace torvex {

class GameObject;
class Options;
class OptionsCanvas;
class PauseControl;
class Scene;

struct RaceControls {
    PauseControl* pause = nullptr;
    Options* options = nullptr;        ///< the race's options panel
    OptionsCanvas* layout = nullptr;   ///< on "Canvas": the driving buttons and the reset button
};

/// The controls on the race display, on the scene's "Canvas" (it must have one), under
/// whatever the canvas gets later: the driving buttons, the pause, DRS and reset buttons, the
/// damage bar and the pits message. The pause control goes on `controller`; `car` is the
/// player's car it pauses, none where the race cannot be frozen (an online race); `race` the
/// race they are in.
RaceControls BuildRaceDisplayControls(Scene& scene, GameObject& controller, GameObject* car, const RaceSetup& race);
/// Then the two pause menus and the options panel, over everything else on the canvas; the
/// options' camera choice switches `cameraRigs` (chase, far chase, nose, driver; any may be none).
void BuildPauseMenus(Scene& scene, RaceControls& controls, const std::array<GameObject*, 4>& cameraRigs);

}  // namespace torvex
