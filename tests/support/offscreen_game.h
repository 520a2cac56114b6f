// The start every window test shares: the game window offscreen and its view, or the test
// skipped where this machine has no offscreen OpenGL context.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "apps/game/game_view.h"
#include "platform/render/window.h"

namespace torvex::game {

class OffscreenGame : public ::testing::Test {
protected:
    /// Opens `window_` and `view_`; the caller returns at once when this skipped or failed
    /// (`Opened()` is false).
    void OpenWindow(int width, int height) {
        WindowOptions o;
        o.offscreen = true;
        o.width = width;
        o.height = height;
        auto window = Window::Open(o);
        if (!window) GTEST_SKIP() << "no offscreen OpenGL context here: " << window.error();
        window_ = std::move(*window);
        auto view = GameView::Create(*window_);
        ASSERT_TRUE(view) << view.error();
        view_ = std::move(*view);
    }
    bool Opened() const { return window_ && view_; }

    std::unique_ptr<Window> window_;
    std::unique_ptr<GameView> view_;
};

}  // namespace torvex::game
