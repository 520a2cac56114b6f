#pragma once
// Every scene of the game, registered by name.

namespace torvex {

class SceneManager;

void RegisterScenes(SceneManager& scenes);

}  // namespace torvex
