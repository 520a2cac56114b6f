// The race's controls in the game window, offscreen: SDL's key and focus events pause and
// resume the race, a finger on the on-screen throttle drives the car, and the damage bar is
// drawn in its three colours. (The program's other file runs it again under Xvfb where there
// is no offscreen context.)

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "apps/game/game_session.h"
#include "apps/game/game_view.h"
#include "core/prefs_keys.h"
#include "frontend/options_canvas.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/collider.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/widgets.h"
#include "race/dot_truck_controller.h"
#include "race/pause_control.h"
#include "scenes/race_kit.h"
#include "support/offscreen_game.h"

namespace torvex::game {
namespace {

constexpr int kWidth = 640, kHeight = 360;

// Key and Finger feed SDL's own event queue, so input takes the same road as a real key or touch
// and shows its effect only once frames have run. SetUp opens the window but starts no race: each
// test calls StartTestCircuit itself, which lets the damage test write its preference first.
class PauseWindow : public OffscreenRace {
protected:
    void SetUp() override { OpenWindow(kWidth, kHeight); }
    static void Push(SDL_Event e) { SDL_PushEvent(&e); }
    // Press and release each get a frame of their own, so the game sees the key go down before it
    // comes up. One more frame follows before the caller checks the result.
    void Key(SDL_Scancode key) {
        for (bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = key;
            Push(e);
            Frames(1);
        }
        Frames(1);
    }
    // SDL gives touch positions as fractions of the window, so the middle of the laid-out rect is
    // divided by the window's size: a centre at x = 480 of 640 is sent as 0.75. The ids are fixed,
    // so a later FINGERUP ends the same touch. It runs no frames; the caller must.
    void Finger(Uint32 type, const UiRect& on) {
        const ScreenRect r = LayoutRect(on, kWidth, kHeight);
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 3;
        e.tfinger.fingerId = 1;
        e.tfinger.x = (r.x + r.width / 2) / kWidth;
        e.tfinger.y = (r.y + r.height / 2) / kHeight;
        Push(e);
    }
    bool Paused() const { return PauseControl::isPause; }
    float TimeScale() { return session_->runtime().time().timeScale; }
    RgbaImage Picture(const std::string& name) {
        RgbaImage frame = view_->renderer().ReadFrame();
        if (const char* dir = std::getenv("TORVEX_TEST_PICTURES")) WritePng(std::string(dir) + "/" + name + ".png", frame);
        return frame;
    }
};

TEST_F(PauseWindow, EscapePAndLosingTheFocusPauseAndOnlyThePlayerResumes) {
    StartTestCircuit();
    struct Step {
        const char* what;
        SDL_Scancode key;  // SDL_SCANCODE_UNKNOWN: the window loses the focus instead
        bool paused;
    } steps[] = {
        {"Escape, no menu up: pauses", SDL_SCANCODE_ESCAPE, true},
        {"Escape in the pause menu: resumes", SDL_SCANCODE_ESCAPE, false},
        {"P pauses", SDL_SCANCODE_P, true},
        {"P resumes", SDL_SCANCODE_P, false},
        {"the focus goes: paused", SDL_SCANCODE_UNKNOWN, true},
        {"and goes again: still paused", SDL_SCANCODE_UNKNOWN, true},
        {"the player resumes", SDL_SCANCODE_ESCAPE, false},
    };
    // The steps share one race, and each starts from the state the last one left, so their order
    // matters. The second loss of focus arrives with the race already paused: a handler that
    // toggled would resume it there.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.key != SDL_SCANCODE_UNKNOWN) {
            Key(s.key);
        } else {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
            Push(e);
            Frames(3);
        }
        EXPECT_EQ(Paused(), s.paused);
        EXPECT_EQ(TimeScale(), s.paused ? 0 : 1);
        EXPECT_EQ(race_->pause->pauseMenu->activeSelf(), s.paused);
    }
    // Drawn: the menu dims the race and its panel sits in the middle.
    Key(SDL_SCANCODE_ESCAPE);
    const RgbaImage paused = Picture("race_paused");
    Key(SDL_SCANCODE_ESCAPE);
    const RgbaImage running = Picture("race_running");
    // Adds up the raw channels over the middle third each way, x 213 to 425 and y 120 to 239 at
    // this size. The sums can be compared without averaging because both pictures have the same
    // dimensions.
    auto brightness = [](const RgbaImage& f) {
        double sum = 0;
        for (int y = f.height / 3; y < f.height * 2 / 3; ++y)
            for (int x = f.width / 3; x < f.width * 2 / 3; ++x) sum += f.at(x, y)[0] + f.at(x, y)[1] + f.at(x, y)[2];
        return sum;
    };
    EXPECT_LT(brightness(paused), 0.5 * brightness(running));
}

TEST_F(PauseWindow, FingersOnTheOnScreenButtonsDriveTheCarByTheChosenLayout) {
    StartTestCircuit();
    Dot_Truck_Controller* car = race_->player;
    // Returns a copy of the rect, so the place where the steering button was can still be touched
    // after the layout has changed.
    auto rect = [](const GameObject* pad) { return pad->GetComponent<AxisButton>()->rect; };
    const UiRect throttle = rect(race_->layout->aceleradorNormal), right = rect(race_->layout->derNormal);
    EXPECT_FALSE(race_->layout->padsShown()) << "no touch yet: keys or a pad drive";
    // The first touch shows the buttons and presses the one under it.
    Finger(SDL_FINGERDOWN, throttle);
    Frames(3);
    EXPECT_TRUE(race_->layout->padsShown());
    EXPECT_EQ(car->motorDemand(), car->maxMotorTorque);
    Finger(SDL_FINGERUP, throttle);
    Frames(2);
    EXPECT_EQ(car->motorDemand(), 0);
    Finger(SDL_FINGERDOWN, right);
    Frames(3);
    EXPECT_GT(car->steeringAngle(), 0);
    Finger(SDL_FINGERUP, right);

    // Tilt chosen: no steering buttons any more, and tilt's own throttle.
    race_->layout->ComprobeOptions("Gyro");
    Frames(1);
    Finger(SDL_FINGERDOWN, right);
    Frames(3);
    EXPECT_EQ(Input().GetAxis(axes::kHorizontal), 0) << "nothing there now";
    Finger(SDL_FINGERUP, right);
    Finger(SDL_FINGERDOWN, rect(race_->layout->aceleradorGiro));
    Frames(3);
    EXPECT_EQ(car->motorDemand(), car->maxMotorTorque);
}

TEST_F(PauseWindow, TheDamageBarIsGreenThenAmberThenRedWithThePitsMessage) {
    store_.SetInt(prefkeys::kDamage, 1);
    StartTestCircuit();
    auto& wall = session_->runtime().scenes().active().CreateObject("Knock");
    wall.transform().localPosition = {0, -500, 0};  // out of everyone's way
    auto& knock = wall.AddComponent<BoxCollider>();
    // A reference, so each step below reads the fill amount as it stands after that step's hits.
    const Image& fill = *race_->pause->fill;
    struct Step {
        const char* name;
        int hits;  // in all so far, 2.5 of damage each
        int hue;   // 0 green, 1 amber, 2 red
    } steps[] = {{"damage_low", 8, 0}, {"damage_medium", 20, 1}, {"damage_hard", 30, 2}};
    int done = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The trigger handler is called directly, so no real collision is needed. The count
        // carries over between steps: 8 hits, then 12 more, then 10 more, for 20, 50 and 75 of
        // damage in all.
        for (; done < s.hits; ++done) race_->player->OnTriggerEnter(knock);
        Frames(2);
        const RgbaImage frame = Picture(s.name);
        // The filled part of the bar, by its colour.
        const ScreenRect bar = LayoutRect(fill.rect, kWidth, kHeight);
        int counts[3] = {};
        // Stays 3 px inside the top and bottom and 4 px inside the sides to miss the bar's edges,
        // and stops at the filled width so that the empty part is not counted.
        for (int y = static_cast<int>(bar.y) + 3; y < static_cast<int>(bar.bottom()) - 3; ++y)
            for (int x = static_cast<int>(bar.x) + 4; x < static_cast<int>(bar.x + bar.width * fill.fillAmount) - 4; ++x) {
                const uint8_t* p = frame.at(x, y);
                // The three tests cannot overlap, so a pixel counts once at most, and one that
                // fits none is left out. For example (200, 150, 40) is not green, as 150 is below
                // 280, but is amber, as 150 is below 0.9 x 200 = 180.
                if (p[1] > 1.4 * p[0] && p[1] > 90) ++counts[0];
                else if (p[0] > 180 && p[1] > 90 && p[1] < 0.9 * p[0] && p[2] < 90) ++counts[1];
                else if (p[0] > 150 && p[1] < 90 && p[2] < 90) ++counts[2];
            }
        for (int h = 0; h < 3; ++h) {
            if (h == s.hue) continue;
            // The added 10 demands at least 11 matching pixels even when the other colour has
            // none, so a bar that was not drawn fails.
            EXPECT_GT(counts[s.hue], 4 * counts[h] + 10) << "colour " << s.hue << " over " << h;
        }
        EXPECT_EQ(race_->pause->boxMessage->activeSelf(), s.hue == 2);
    }
}

}  // namespace
}  // namespace torvex::game
