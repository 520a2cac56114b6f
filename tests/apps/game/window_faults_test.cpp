// The game window, offscreen, with the machine misbehaving under a running race: the window
// shrunk to a single pixel or grown to 4K, a pad pulled out with its trigger held. Each goes on
// drawing and racing, never a crash. (scripts/window-faults.sh runs the real program through the
// cases a test cannot: no sound device, a read-only data folder, a settings file of bytes.)

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "apps/game/game_session.h"
#include "apps/game/game_view.h"
#include "core/prefs_keys.h"
#include "platform/engine/log.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "race/dot_truck_controller.h"
#include "scenes/race_kit.h"
#include "support/offscreen_game.h"

namespace torvex::game {
namespace {

constexpr int kWidth = 320, kHeight = 180;

class WindowFaults : public OffscreenRace {
protected:
    void SetUp() override {
        OpenWindow(kWidth, kHeight);
        if (!Opened()) return;
        StartTestCircuit();
    }
    float Speed() const { return race_->player->GetComponent<Rigidbody>()->velocity().magnitude(); }
};

TEST_F(WindowFaults, AResizedWindowDrawsTheRaceAtItsNewSize) {
    const struct {
        const char* what;
        int width, height;  // (px)
    } sizes[] = {
        {"shrunk to a single pixel", 1, 1},
        {"grown to 4K", 3840, 2160},
        {"back to where it was", kWidth, kHeight},
    };
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.what);
        SDL_SetWindowSize(static_cast<SDL_Window*>(window_->sdlWindow()), s.width, s.height);
        Frames(3);
        int w = 0, h = 0;
        window_->DrawableSize(w, h);
        ASSERT_EQ(w, s.width);
        ASSERT_EQ(h, s.height);
        const RgbaImage frame = view_->renderer().ReadFrame();
        EXPECT_EQ(frame.width, s.width);
        EXPECT_EQ(frame.height, s.height);
        EXPECT_GT(view_->stats().drawCalls, 0) << "the race is still drawn";
        EXPECT_EQ(session_->runtime().scenes().activeName(), "TestCircuit");
    }
}

// A pad made by SDL itself: plugging it in and out sends the events a real one does.
class VirtualPad {
public:
    VirtualPad() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index < 0) return;
        id_ = SDL_JoystickGetDeviceInstanceID(index);
        handle_ = SDL_JoystickOpen(index);
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool ok() const { return handle_ != nullptr; }
    void SetAxis(SDL_GameControllerAxis axis, int value) {
        if (handle_) SDL_JoystickSetVirtualAxis(handle_, axis, static_cast<Sint16>(value));
    }
    void Unplug() {
        if (!handle_) return;
        SDL_JoystickClose(handle_);
        handle_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_JoystickID id_ = -1;
    SDL_Joystick* handle_ = nullptr;
};

TEST_F(WindowFaults, APadPulledOutMidRaceLetsGoOfTheThrottleAndTheRaceGoesOn) {
    // The offscreen window opens no pad support of its own: the game window's does. It never
    // has the focus either, and SDL holds back a pad's moves from a window without it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    {
        LogCapture log;
        VirtualPad pad;
        if (!pad.ok()) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
        Frames(1);  // the pad's arrival
        ASSERT_TRUE(log.Contains("Input: gamepad connected"));
        pad.SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        Frames(90);
        EXPECT_GT(Input().GetAxis(axes::kVertical), 0.9f);
        const float driving = Speed();
        EXPECT_GT(driving, 3) << "(m/s) the trigger drove the car";

        pad.Unplug();  // trigger still held
        Frames(2);
        EXPECT_TRUE(log.Contains("Input: gamepad disconnected"));
        EXPECT_EQ(Input().GetAxis(axes::kVertical), 0) << "the pulled pad's throttle went with it";
        Frames(240);
        EXPECT_LT(Speed(), driving) << "no throttle left on: the car slows";
        EXPECT_EQ(session_->runtime().scenes().activeName(), "TestCircuit");
    }
    session_.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}

}  // namespace
}  // namespace torvex::game
