// The race's on-screen driving buttons as widgets: where a finger finds each one, whether it
// shows, and a new scene's set taking the old one's place. Headless, on a 960 × 540 screen.

#include "platform/ui/on_screen_controls.h"

#include <gtest/gtest.h>

#include "platform/input/on_screen_buttons.h"
#include "platform/input/virtual_input.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_navigator.h"
#include "support/game_context.h"

namespace torvex {
namespace {

constexpr float kWidth = 960, kHeight = 540;

// On each frame the input hook matches the finger handling to the pads of the loaded scene and
// then writes the axes, so a finger put down between frames moves its axis only once a frame has
// run.
class OnScreenControlsTest : public testing::GameContext {
protected:
    OnScreenControlsTest() {
        rt.scenes().Register("Pads", [this](Scene& s) {
            auto& canvas = s.CreateObject("Canvas");
            left = &Pad(canvas, "Left", axes::kHorizontal, -1, {0, 0, 0, 0, 50, 50, 190, 190});
            throttle = &Pad(canvas, "Throttle", axes::kVertical, 1, {1, 0, 1, 0, -50, 50, 200, 240});
            reverse = &Pad(canvas, "Reverse", axes::kVertical, -1, {1, 0, 1, 0, -280, 50, 190, 95});
            // Starts hidden so the first test can press where it lies and find nothing; it drives
            // Throttle's axis with the opposite sign.
            reverse->gameObject().SetActive(false);
        });
        rt.scenes().Register("Other", [this](Scene& s) {
            // The same rect as Left but another axis, so one spot on the screen tells which
            // scene's set is live.
            other = &Pad(s.CreateObject("Canvas"), "Brake", axes::kJump, 1, {0, 0, 0, 0, 50, 50, 190, 190});
        });
        // Sync goes first so that Apply works from the pads as they stand this frame.
        rt.AddHook(FramePhase::Input, [this] {
            controls.Sync(rt.scenes(), kWidth, kHeight);
            buttons.Apply();
        });
        Load("Pads");
    }
    static AxisButton& Pad(GameObject& canvas, const char* name, std::string_view axis, float value, const UiRect& r) {
        auto& pad = canvas.scene().CreateObject(name, &canvas.transform()).AddComponent<AxisButton>();
        pad.axis = std::string(axis);
        pad.value = value;
        pad.rect = r;
        return pad;
    }
    // The finger lands on the centre of the rect, laid out for the same screen size that Sync is
    // given. Whether the pad shows is not checked here.
    void Press(const AxisButton& pad, int64_t finger) {
        const ScreenRect r = LayoutRect(pad.rect, kWidth, kHeight);
        buttons.PointerDown(finger, r.x + r.width / 2, r.y + r.height / 2);
    }

    // Members are built in this order and each takes the one before it, so these three lines must
    // keep their order.
    VirtualInput& input = Input();
    OnScreenButtons buttons{input};
    OnScreenControls controls{buttons};
    AxisButton *left = nullptr, *throttle = nullptr, *reverse = nullptr, *other = nullptr;
};

TEST_F(OnScreenControlsTest, AFingerOnAShownPadMovesItsAxisAndTheWidgetKnows) {
    Press(*left, 1);
    Press(*throttle, 2);
    Frames(1);
    EXPECT_EQ(input.GetAxis(axes::kHorizontal), -1);
    EXPECT_EQ(input.GetAxis(axes::kVertical), 1);
    Frames(1);
    EXPECT_TRUE(left->held);
    EXPECT_TRUE(throttle->held);
    EXPECT_FALSE(CanTakeFocus(*left)) << "a picture, not a focusable control";

    buttons.PointerUp(2);
    Press(*reverse, 3);  // hidden: the finger finds nothing there
    Frames(2);
    EXPECT_EQ(input.GetAxis(axes::kVertical), 0);
    EXPECT_FALSE(throttle->held);
    buttons.PointerUp(3);
    reverse->gameObject().SetActive(true);  // as the layout shows another method's pads
    // Gives Sync a frame to take in the pad now shown, before a new finger presses it.
    Frames(1);
    Press(*reverse, 4);
    Frames(1);
    EXPECT_EQ(input.GetAxis(axes::kVertical), -1);
}

TEST_F(OnScreenControlsTest, AnotherScenesPadsReplaceTheOldAndLetGo) {
    Press(*left, 1);
    Frames(1);
    ASSERT_EQ(input.GetAxis(axes::kHorizontal), -1);
    // Finger 1 stays down across the load, so the axis can fall to 0 only through the change of
    // pads.
    Load("Other");
    Frames(1);
    EXPECT_EQ(input.GetAxis(axes::kHorizontal), 0) << "the old pad went with its scene";
    buttons.PointerUp(1);
    Press(*other, 2);  // where the old left pad was
    Frames(1);
    EXPECT_EQ(input.GetAxis(axes::kJump), 1);
    EXPECT_EQ(input.GetAxis(axes::kHorizontal), 0);
}

}  // namespace
}  // namespace torvex
