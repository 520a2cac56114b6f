#pragma once
// The screen shown while a scene builds: its name and a bar of how far the build has got.
// It lives in a runtime of its own, so it draws while the game's scene is half made.

#include <memory>
#include <string>

#include "platform/engine/runtime.h"
#include "platform/render/render_list.h"

namespace torvex {
class Slider;
class Text;
class Window;
}  // namespace torvex

namespace torvex::game {

class GameView;

class LoadingScreen {
public:
    LoadingScreen();

    /// Draws one frame of the screen for `scene` at `progress` (0..1) and shows it.
    void Show(GameView& view, Window& window, const std::string& scene, float progress);

    const Text& title() const { return *title_; }
    const Slider& bar() const { return *bar_; }

private:
    Runtime rt_;
    RenderList list_;
    Text* title_ = nullptr;
    Slider* bar_ = nullptr;
};

/// Shows `screen` in `window` while `game`'s scenes build, and dresses each built scene for
/// the window before its first frame (the slow part of a circuit).
void ShowWhileLoading(Runtime& game, LoadingScreen& screen, GameView& view, Window& window);

}  // namespace torvex::game
