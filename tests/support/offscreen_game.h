// The start every window test shares: the game window offscreen and its view, or the test
// skipped where this machine has no offscreen OpenGL context.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "apps/game/game_session.h"
#include "apps/game/game_view.h"
#include "core/prefs_keys.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/window.h"
#include "scenes/race_kit.h"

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

/// The same window with a game running in it on the test circuit.
class OffscreenRace : public OffscreenGame {
protected:
    void TearDown() override { session_.reset(); }

    /// The test circuit as a time trial, so no start lights hold the car, two frames in.
    void StartTestCircuit() {
        store_.SetInt(prefkeys::kTipoCarrera, 2);
        GameOptions options;
        options.scene = "TestCircuit";
        session_ = std::make_unique<GameSession>(options, *window_, *view_, store_);
        Frames(2);
        race_ = session_->runtime().scenes().active().FindSystem<RaceParts>();
        ASSERT_NE(race_, nullptr);
    }

    /// Game frames, each after reading the window's events, as the app's loop has it.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            window_->PumpEvents();
            session_->Frame(1.0 / 60);
        }
    }

    PreferenceStore store_ = PreferenceStore::InMemory();
    std::unique_ptr<GameSession> session_;
    const RaceParts* race_ = nullptr;
};

}  // namespace torvex::game
