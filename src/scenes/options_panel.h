#pragma once
// The options on a panel: the four cameras with their check marks, the steering method with
// its check marks and what tilt steers by, the steering rate, damage, sound, and the way back.
// The same panel serves the scene "Options" and the race's options panel (race_controls.h).

#include <array>

namespace torvex {

class GameObject;
class Options;

/// The panel "OptionsPanel" under `parent`, with the Options component on it. `cameraRigs`:
/// the race's four camera rigs, or all null off the race. `inRace`: the panel is the race's
/// (hidden until the pause menu opens it), else the options screen's.
Options& BuildOptionsPanel(GameObject& parent, const std::array<GameObject*, 4>& cameraRigs, bool inRace);

}  // namespace torvex
