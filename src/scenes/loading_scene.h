#pragma once
// The screen shown while a scene builds: its name and a bar of how far the build has got,
// in the dark. A scene for a view only.

namespace torvex {

class Scene;
class Slider;
class Text;

struct LoadingSceneParts {
    Text* title = nullptr;
    Slider* bar = nullptr;  ///< 0..1, not for the player to move
};

LoadingSceneParts BuildLoadingScene(Scene& scene);

}  // namespace torvex
