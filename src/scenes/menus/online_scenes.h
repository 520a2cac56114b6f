#pragma once
// The online side's screens: the multiplayer menu "MenuMulti", the challenge "Challenge", and
// plain screens, each with its way back, for the online scenes still to come.

namespace torvex {
class SceneManager;
}

namespace torvex::menus {

void RegisterOnlineScenes(SceneManager& scenes);

}  // namespace torvex::menus
