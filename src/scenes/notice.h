#pragma once
// A line of text over every scene, for as long as the game runs: what the player must know
// about this run (progress that cannot be saved).

#include <string>

namespace torvex {

class SceneManager;
class Text;

/// Puts `text` across the top of the screen, among the objects kept across scene loads.
Text& ShowNotice(SceneManager& scenes, const std::string& text);

}  // namespace torvex
