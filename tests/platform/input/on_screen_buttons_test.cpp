// On-screen driving buttons: fingers and the mouse on screen rectangles, into virtual axes.

#include "platform/input/on_screen_buttons.h"

#include <gtest/gtest.h>

#include <functional>

namespace torvex {
namespace {

// The race layout in an 800 x 480 window: steering bottom left, pedals bottom right.
class OnScreenButtonsTest : public ::testing::Test {
protected:
    // Declared before the buttons, which keep using it: members are destroyed in reverse order, so
    // the input is still there when the buttons withdraw their values.
    VirtualInput input;
    OnScreenButtons buttons{input};
    // Rectangles are x, y, width, height: this one spans x 20 to 100 and y 380 to 460. The
    // returned number is the handle for IsPressed, SetVisible and SetRect.
    int left = buttons.Add(axes::kHorizontal, -1, {20, 380, 80, 80});
    int right = buttons.Add(axes::kHorizontal, 1, {120, 380, 80, 80});
    int brake = buttons.Add(axes::kJump, 1, {500, 380, 80, 80});
    int reverse = buttons.Add(axes::kVertical, -1, {600, 300, 80, 60});
    int throttle = buttons.Add(axes::kVertical, 1, {700, 380, 80, 80});

    struct Axes {
        float h, v, jump;
        bool operator==(const Axes&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const Axes& a) {
            return os << "{H " << a.h << ", V " << a.v << ", Jump " << a.jump << "}";
        }
    };
    // Stands for one frame: presses reach the axes in Apply, so reading twice in a row checks two
    // successive frames.
    Axes Read() {
        buttons.Apply();
        return {input.GetAxis(axes::kHorizontal), input.GetAxis(axes::kVertical), input.GetAxis(axes::kJump)};
    }
};

TEST_F(OnScreenButtonsTest, PressesBecomeAxisValues) {
    struct Press { int64_t pointer; float x, y; };
    struct Row { const char* what; std::vector<Press> presses; Axes expect; };
    // An axis adds up its pressed buttons, so left and right give -1 + 1 = 0, while a button
    // counts once however many fingers are on it. The right edge is outside: x = 100 is 20 + 80,
    // the first position past the button.
    const Row rows[] = {
        {"nothing held", {}, {0, 0, 0}},
        {"steer left", {{1, 60, 420}}, {-1, 0, 0}},
        {"steer right", {{1, 160, 420}}, {1, 0, 0}},
        {"throttle", {{1, 740, 420}}, {0, 1, 0}},
        {"reverse", {{1, 640, 330}}, {0, -1, 0}},
        {"brake", {{1, 540, 420}}, {0, 0, 1}},
        {"left and throttle with two fingers", {{1, 60, 420}, {2, 740, 420}}, {-1, 1, 0}},
        {"left and right together: straight", {{1, 60, 420}, {2, 160, 420}}, {0, 0, 0}},
        {"two fingers on the throttle count once", {{1, 710, 390}, {2, 770, 450}}, {0, 1, 0}},
        {"throttle, brake and right at once", {{1, 740, 420}, {2, 540, 420}, {3, 160, 420}}, {1, 1, 1}},
        {"between the buttons: nothing", {{1, 110, 420}, {2, 400, 100}}, {0, 0, 0}},
        {"the top-left corner is inside", {{1, 20, 380}}, {-1, 0, 0}},
        {"the right edge is not", {{1, 100, 420}}, {0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Rows reuse pointer numbers, so the fingers of the previous row must be lifted first.
        buttons.ReleaseAll();
        Read();  // a clean frame: no tap left over from the row before
        for (const Press& p : r.presses) buttons.PointerDown(p.pointer, p.x, p.y);
        EXPECT_EQ(Read(), r.expect);
        EXPECT_EQ(Read(), r.expect);  // held: the same next frame
    }
}

TEST_F(OnScreenButtonsTest, AFingerSlidesFromOneButtonToAnother) {
    struct Step { const char* what; std::function<void()> act; Axes expect; };
    // The steps share one finger and build on each other, so their order matters. In the last one
    // pointer 0 moves over the throttle without having gone down, and so holds nothing.
    const Step steps[] = {
        {"down on the throttle", [&] { buttons.PointerDown(7, 740, 420); }, {0, 1, 0}},
        {"moving within it", [&] { buttons.PointerMove(7, 710, 450); }, {0, 1, 0}},
        {"slid onto the brake", [&] { buttons.PointerMove(7, 540, 420); }, {0, 0, 1}},
        {"slid off every button", [&] { buttons.PointerMove(7, 400, 100); }, {0, 0, 0}},
        {"slid back onto the throttle", [&] { buttons.PointerMove(7, 740, 420); }, {0, 1, 0}},
        {"lifted", [&] { buttons.PointerUp(7); }, {0, 0, 0}},
        {"a hovering mouse presses nothing", [&] { buttons.PointerMove(0, 740, 420); }, {0, 0, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Read(), s.expect);
    }
}

TEST_F(OnScreenButtonsTest, AQuickTapCountsForOneFrame) {
    buttons.PointerDown(1, 60, 420);
    buttons.PointerUp(1);
    // The finger is already up when the frame is applied, yet the tap must show in this one and be
    // gone in the next.
    EXPECT_EQ(Read(), (Axes{-1, 0, 0}));
    EXPECT_EQ(Read(), (Axes{0, 0, 0}));
    EXPECT_FALSE(buttons.IsPressed(left));
}

TEST_F(OnScreenButtonsTest, HiddenButtonsAndAChangedLayout) {
    // Tilt steering hides the steering buttons: they let go and cannot be pressed.
    buttons.PointerDown(1, 60, 420);
    EXPECT_TRUE(buttons.IsPressed(left));
    buttons.SetVisible(left, false);
    buttons.SetVisible(right, false);
    EXPECT_FALSE(buttons.IsPressed(left));
    buttons.PointerDown(2, 160, 420);
    // Finger 1 still rests where left was and finger 2 landed on the hidden right; neither may
    // steer.
    EXPECT_EQ(Read().h, 0.0f);

    // Moved: pressed where it is now, not where it was.
    buttons.SetRect(throttle, {0, 0, 100, 100});
    buttons.PointerDown(3, 740, 420);
    EXPECT_EQ(Read().v, 0.0f);
    // Finger 3 goes down again with no lift in between; its new position replaces the old one.
    buttons.PointerDown(3, 50, 50);
    EXPECT_EQ(Read().v, 1.0f);

    // Overlapping: the one added last (drawn on top) takes the press.
    buttons.PointerUp(3);
    // This button spans 40 to 60 both ways, inside the throttle's 0 to 100. If both took the press
    // the axis would read 1 - 1 = 0, so the -1 below proves that one did.
    int over = buttons.Add(axes::kVertical, -1, {40, 40, 20, 20});
    buttons.PointerDown(4, 50, 50);
    EXPECT_TRUE(buttons.IsPressed(over));
    EXPECT_FALSE(buttons.IsPressed(throttle));
    EXPECT_EQ(Read().v, -1.0f);

    // Cleared: every axis it drove reads 0.
    buttons.Clear();
    EXPECT_EQ(buttons.buttonCount(), 0);
    EXPECT_EQ(Read(), (Axes{0, 0, 0}));
}

TEST(OnScreenButtonsLifetime, OtherSourcesStayAndItsOwnGoWithIt) {
    VirtualInput input;
    input.SetAxis(axes::kVertical, 1, InputSource::Keyboard);
    {
        OnScreenButtons buttons(input);
        buttons.Add(axes::kVertical, -1, {0, 0, 10, 10});
        buttons.PointerDown(1, 5, 5);
        buttons.Apply();
        // Sources add up on an axis. The finger is still down when the block ends, so the
        // destructor itself has to take the -1 back.
        EXPECT_EQ(input.GetAxis(axes::kVertical), 0.0f);  // keyboard +1 and reverse -1
    }
    EXPECT_EQ(input.GetAxis(axes::kVertical), 1.0f);  // the keyboard's, alone again
}

}  // namespace
}  // namespace torvex
