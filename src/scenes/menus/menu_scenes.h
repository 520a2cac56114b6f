#pragma once
// The screens around the race: the splash, the main and mode menus, the garage and its coin
// screen, circuit selection, and the online side's screens (online_scenes.h).

namespace torvex {
class SceneManager;
}

namespace torvex::menus {

void RegisterMenuScenes(SceneManager& scenes);

}  // namespace torvex::menus
