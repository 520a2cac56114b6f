#pragma once
// For the picture tests: how much two frames differ, and a suite's shared offscreen window of
// `Width` × `Height` pixels with the game view drawing into it, in the game's context
// (game_context.h). Its tests skip, with the reason, where no OpenGL context can be made.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "apps/game/game_view.h"
#include "platform/render/image.h"
#include "platform/render/window.h"
#include "support/game_context.h"

namespace torvex::testing {

/// Pixels that differ by more than `tolerance` (0..1 of a channel) between two pictures.
inline int Differing(const RgbaImage& a, const RgbaImage& b, float x0, float y0, float x1, float y1, double tolerance = 0.08) {
    int n = 0;
    for (int y = static_cast<int>(y0 * a.height); y < static_cast<int>(y1 * a.height); ++y)
        for (int x = static_cast<int>(x0 * a.width); x < static_cast<int>(x1 * a.width); ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.at(x, y)[c] - b.at(x, y)[c]) > tolerance * 255) {
                    ++n;
                    break;
                }
    return n;
}

template <int Width, int Height>
class OffscreenView : public GameContext {
protected:
    static constexpr int kWidth = Width, kHeight = Height;

    static void SetUpTestSuite() {
        WindowOptions o;
        o.offscreen = true;
        o.width = kWidth;
        o.height = kHeight;
        auto window = Window::Open(o);
        if (!window) {
            why_ = window.error();
            return;
        }
        window_ = std::move(*window);
        auto view = game::GameView::Create(*window_);
        if (view) view_ = std::move(*view);
        else why_ = view.error();
    }
    static void TearDownTestSuite() {
        view_.reset();
        window_.reset();
    }
    void SetUp() override {
        if (!view_) GTEST_SKIP() << "no offscreen OpenGL context here: " << why_;
        window_->MakeCurrent();
    }

    static inline std::unique_ptr<Window> window_;
    static inline std::unique_ptr<game::GameView> view_;
    static inline std::string why_;
};

}  // namespace torvex::testing
