#pragma once
// How every scene of the game is registered: its builder, and in a view a last check on its
// dressing, that every solid collider is drawn (looks.h).

#include <string>

#include "platform/engine/scene_manager.h"

namespace torvex {

void RegisterScene(SceneManager& scenes, std::string name, SceneBuilder build);

}  // namespace torvex
