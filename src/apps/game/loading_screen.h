#pragma once
// The screen shown while a scene builds (scenes/loading_scene.h): its name and a bar of how far
// the load has got. It lives in a runtime of its own, so it draws while the game's scene is
// half made.

#include <string>

#include "platform/engine/runtime.h"
#include "platform/render/render_list.h"
#include "scenes/loading_scene.h"

namespace torvex {
class Window;
}  // namespace torvex

namespace torvex::game {

class GameView;

class LoadingScreen {
public:
    LoadingScreen();

    /// Draws one frame of the screen for `scene` at `progress` (0..1) and shows it.
    void Show(GameView& view, Window& window, const std::string& scene, float progress);

    const Text& title() const { return *parts_.title; }
    const Slider& bar() const { return *parts_.bar; }

private:
    Runtime rt_;
    RenderList list_;
    LoadingSceneParts parts_;
};

/// Shows `screen` in `window` at every stage of `game`'s scene loads.
void ShowWhileLoading(Runtime& game, LoadingScreen& screen, GameView& view, Window& window);

}  // namespace torvex::game
