// The keyboard and pad focus, headless: the navigator reads the virtual input's navigation
// buttons in the runtime's input phase, as the game window has it do.

#include "platform/ui/ui_navigator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/input/virtual_input.h"
#include "support/game_context.h"

namespace torvex {
namespace {

// The screen, in reference pixels from the centre (y up):
//
//        A      B      C    [Locked]        buttons, Locked not interactable
//        D      E      F
//      [------Volume------]                 a slider 0..1, wide
//      Sound  Camera [Hidden]               a toggle, a dropdown, a hidden button
class UiNavigatorTest : public testing::GameContext {
protected:
    // The navigator runs once a frame on the unscaled frame time, so its repeat delays don't
    // depend on the time scale. A button set between frames is seen in the next one.
    UiNavigatorTest() {
        rt.scenes().Register("NavGrid", [this](Scene& s) { BuildGrid(s); });
        rt.AddHook(FramePhase::Input, [this] { nav.Update(rt.scenes(), Input(), rt.time().unscaledDeltaTime); });
        Load("NavGrid");
    }

    // Makes a child of the canvas with all four anchors at the centre, so x and y are offsets from
    // the middle of the screen.
    template <class W>
    static W& Add(Scene& s, Transform& canvas, const char* name, float x, float y, float w, float h) {
        auto& widget = s.CreateObject(name, &canvas).AddComponent<W>();
        widget.rect = {0.5f, 0.5f, 0.5f, 0.5f, x, y, w, h};
        return widget;
    }
    void BuildGrid(Scene& s) {
        Transform& canvas = s.CreateObject("Canvas").transform();
        const char* grid[2][3] = {{"A", "B", "C"}, {"D", "E", "F"}};
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col) {
                // Row 1, column 2 gives x = 300 and y = 100, which is F; A is at -300, 250.
                const float x = -300.0f + 300.0f * static_cast<float>(col), y = 250.0f - 150.0f * static_cast<float>(row);
                auto& b = Add<Button>(s, canvas, grid[row][col], x, y, 200, 80);
                // The name is copied into the listener, which outlives this function's local grid.
                // A button gets an entry in clicks only when it is first clicked or when a test
                // looks it up.
                b.onClick.AddListener([this, name = std::string(grid[row][col])] { ++clicks[name]; });
            }
        // In line with A, B and C, so a move right from C would land here if interactable were
        // ignored.
        Add<Button>(s, canvas, "Locked", 600, 250, 200, 80).interactable = false;
        // At x 0 and 800 wide, it lies under all three columns at -300, 0 and 300.
        Add<Slider>(s, canvas, "Volume", 0, -100, 800, 60).SetValueWithoutNotify(0.5f);
        Add<Toggle>(s, canvas, "Sound", -300, -300, 300, 70);
        Add<Dropdown>(s, canvas, "Camera", 0, -300, 240, 70).options = {"Chase", "Far", "Nose"};
        auto& hidden = Add<Button>(s, canvas, "Hidden", 300, -300, 200, 80);
        hidden.onClick.AddListener([this] { ++clicks["Hidden"]; });
        hidden.gameObject().SetActive(false);
        Add<Text>(s, canvas, "Title", 0, 420, 900, 100);  // text is never focused
    }

    // Searches the active scene first, then the kept one, and finds hidden objects too. The name
    // must exist and its object must hold a W, since the result is dereferenced even after a
    // failed expectation.
    template <class W = Widget>
    W& Get(const std::string& name) {
        GameObject* g = rt.scenes().active().FindIncludingInactive(name);
        if (!g) g = rt.scenes().kept().FindIncludingInactive(name);
        EXPECT_NE(g, nullptr) << name;
        return *g->GetComponent<W>();
    }
    std::string Focused() {
        Widget* w = nav.Focused(rt.scenes());
        return w ? w->gameObject().name : "(none)";
    }
    // Fails if the widget refuses the focus, so it suits only widgets that can take it. The
    // assertion leaves this helper, not the test that called it.
    void FocusOn(const std::string& name) {
        nav.Focus(Get(name));
        ASSERT_EQ(Focused(), name);
    }
    /// Pressed for one frame, then let go for one.
    void Tap(std::string_view button) {
        // The frame after letting go makes the next Tap a new press, and one frame down is far too
        // short for a held direction to repeat.
        Input().SetButton(button, true);
        Frames(1);
        Input().SetButton(button, false);
        Frames(1);
    }

    // One navigator lives through every scene load in a test, so it has to cope with the widgets
    // it focused being gone.
    UiNavigator nav;
    std::map<std::string, int> clicks;
};

TEST_F(UiNavigatorTest, ArrowsMoveToTheNearestWidgetThatWayAndNoFurther) {
    EXPECT_EQ(Focused(), "A") << "the first in reading order to start with";
    struct Row { const char* from; std::string_view key; const char* to; };
    const Row rows[] = {
        {"A", buttons::kNavRight, "B"},      {"B", buttons::kNavLeft, "A"},
        {"E", buttons::kNavRight, "F"},      {"A", buttons::kNavDown, "D"},
        {"D", buttons::kNavUp, "A"},         {"C", buttons::kNavDown, "F"},
        // The wide slider is straight below every button of the row over it; back up, the
        // one most in line.
        {"D", buttons::kNavDown, "Volume"},  {"F", buttons::kNavDown, "Volume"},
        {"Volume", buttons::kNavUp, "E"},    {"Volume", buttons::kNavDown, "Camera"},
        {"Sound", buttons::kNavUp, "Volume"}, {"Sound", buttons::kNavRight, "Camera"},
        {"Camera", buttons::kNavLeft, "Sound"},
        // Off the edges: nothing that way, the focus stays.
        {"A", buttons::kNavUp, "A"},         {"A", buttons::kNavLeft, "A"},
        {"Sound", buttons::kNavDown, "Sound"}, {"Sound", buttons::kNavLeft, "Sound"},
        // Only Locked (not interactable) and Hidden lie that way.
        {"C", buttons::kNavRight, "C"},      {"Camera", buttons::kNavRight, "Camera"},
    };
    // Each row sets its own starting focus, so the rows don't depend on their order.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.from) + " " + std::string(r.key));
        FocusOn(r.from);
        Tap(r.key);
        EXPECT_EQ(Focused(), r.to);
    }
    EXPECT_EQ(clicks["Hidden"], 0);
}

TEST_F(UiNavigatorTest, TabGoesInReadingOrderAndWrapsRound) {
    // A stands at both ends to check the wrap. Locked, Hidden and Title are left out because Tab
    // must skip them.
    const std::vector<std::string> order = {"A", "B", "C", "D", "E", "F", "Volume", "Sound", "Camera", "A"};
    for (size_t i = 1; i < order.size(); ++i) {
        Tap(buttons::kNavNext);
        EXPECT_EQ(Focused(), order[i]) << "Tab " << i;
    }
    // The forward loop ends on the last A, index 9. The test before the decrement makes the body
    // see 8 down to 0, so the first step back wraps from A to Camera and the unsigned index never
    // goes below zero in the body.
    for (size_t i = order.size() - 1; i-- > 0;) {
        Tap(buttons::kNavPrevious);
        EXPECT_EQ(Focused(), order[i]) << "Shift+Tab back to " << order[i];
    }
}

TEST_F(UiNavigatorTest, SubmitPressesTheFocusedWidgetOncePerPress) {
    FocusOn("B");
    Input().SetButton(buttons::kSubmit, true);
    // Half a second, longer than the 0.4 s after which a held direction would start to repeat.
    Frames(30);  // held: never repeats
    Input().SetButton(buttons::kSubmit, false);
    Frames(1);
    EXPECT_EQ(clicks["B"], 1);
    Tap(buttons::kSubmit);
    EXPECT_EQ(clicks["B"], 2);
    // Looking up a name with [] adds it to the map, so this count holds only because nothing but B
    // has been looked up so far.
    EXPECT_EQ(clicks.size(), 1u) << "no other button";

    FocusOn("Sound");
    Tap(buttons::kSubmit);
    EXPECT_TRUE(Get<Toggle>("Sound").isOn());
    Tap(buttons::kSubmit);
    EXPECT_FALSE(Get<Toggle>("Sound").isOn());

    FocusOn("Camera");
    for (int expect : {1, 2, 0}) {
        Tap(buttons::kSubmit);
        EXPECT_EQ(Get<Dropdown>("Camera").value(), expect) << "the next option, round to the first";
    }

    FocusOn("Volume");
    // Submit has nothing to press on a slider: neither the value nor the focus may change.
    Tap(buttons::kSubmit);
    EXPECT_FLOAT_EQ(Get<Slider>("Volume").value(), 0.5f);
    EXPECT_EQ(Focused(), "Volume");
}

TEST_F(UiNavigatorTest, LeftAndRightStepAFocusedSlider) {
    struct Row { const char* what; float min, max; bool whole; float start; std::string_view key; float expect; };
    // The range -20 to 20 is 40 wide, so a tenth is 4. With whole numbers the step is 1 however
    // wide the range, and 0.95 + 0.1 stops at 1.
    const Row rows[] = {
        {"a tenth of the range up", 0, 1, false, 0.5f, buttons::kNavRight, 0.6f},
        {"a tenth down", 0, 1, false, 0.5f, buttons::kNavLeft, 0.4f},
        {"a tenth of a wider range", -20, 20, false, 0, buttons::kNavRight, 4},
        {"whole numbers: by one", 0, 100, true, 10, buttons::kNavRight, 11},
        {"whole numbers down", 0, 100, true, 10, buttons::kNavLeft, 9},
        {"no further than the end", 0, 1, false, 0.95f, buttons::kNavRight, 1},
    };
    auto& s = Get<Slider>("Volume");
    FocusOn("Volume");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        s.minValue = r.min;
        s.maxValue = r.max;
        s.wholeNumbers = r.whole;
        // Set after the range and the whole-number flag, so that the start value is taken under
        // this row's settings.
        s.SetValueWithoutNotify(r.start);
        Tap(r.key);
        EXPECT_NEAR(s.value(), r.expect, 1e-5f);
        EXPECT_EQ(Focused(), "Volume") << "the focus stays on the slider";
    }
}

TEST_F(UiNavigatorTest, AHeldDirectionRepeatsAfterADelay) {
    auto& s = Get<Slider>("Volume");
    // With whole numbers each step is exactly 1, and the range is long enough that the end never
    // stops the count.
    s.maxValue = 100;
    s.wholeNumbers = true;
    s.SetValueWithoutNotify(0);
    FocusOn("Volume");
    // At once, then after 0.4 s, then every 0.12 s: frames 0, 24, 31.2, 38.4, ...
    std::vector<int> steps;
    Input().SetButton(buttons::kNavRight, true);
    for (int frame = 0; frame < 60; ++frame) {
        const float before = s.value();
        Frames(1);
        if (s.value() != before) steps.push_back(frame);
    }
    // At 60 frames a second 0.12 s is 7.2 frames, so a step falls on the first frame at or past
    // 31.2, 38.4, 45.6 and 52.8. The leftover part of a frame must carry over: counting afresh
    // from frame 32 would put the next step at 40, not 39.
    EXPECT_EQ(steps, (std::vector<int>{0, 24, 32, 39, 46, 53}));
    Input().SetButton(buttons::kNavRight, false);
    Frames(60);
    EXPECT_EQ(s.value(), 6.0f) << "let go: no more";
    Input().SetButton(buttons::kNavRight, true);
    Frames(1);
    EXPECT_EQ(s.value(), 7.0f) << "pressed again: at once";
}

TEST_F(UiNavigatorTest, BackClicksTheCancelButtonOfTheScreen) {
    Tap(buttons::kCancel);
    EXPECT_TRUE(clicks.empty()) << "no way back on this screen: nothing";
    Get<Button>("Hidden").cancel = true;
    Tap(buttons::kCancel);
    EXPECT_TRUE(clicks.empty()) << "a hidden way back is no way back";
    Get<Button>("F").cancel = true;
    // The focus is on another button than the way back, so the click on F can't come from pressing
    // the focused widget.
    FocusOn("B");
    Tap(buttons::kCancel);
    EXPECT_EQ(clicks["F"], 1);
    EXPECT_EQ(clicks["B"], 0);
    EXPECT_EQ(Focused(), "B");
}

TEST_F(UiNavigatorTest, FocusFallsToTheFirstWhenTheFocusedWidgetGoes) {
    // The actions look up E when they run, not when the table is built, because each row loads a
    // new scene with a new E.
    struct Row { const char* what; std::function<void()> act; const char* expect; };
    const Row rows[] = {
        {"hidden", [&] { Get("E").gameObject().SetActive(false); }, "A"},
        {"its parent hidden", [&] { Get("E").transform().parent()->gameObject().SetActive(false); }, "(none)"},
        {"disabled", [&] { Get("E").enabled = false; }, "A"},
        {"not interactable", [&] { Get("E").interactable = false; }, "A"},
        {"destroyed", [&] { rt.scenes().active().Destroy(Get("E").gameObject()); }, "A"},
        {"the scene loaded again", [&] { rt.scenes().LoadScene("NavGrid"); }, "A"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh grid undoes what the row before hid, disabled or destroyed.
        Load("NavGrid");
        FocusOn("E");
        r.act();
        Frames(2);  // the frame that removes or replaces, and the next one
        EXPECT_EQ(Focused(), r.expect);
        if (Focused() == "A") {
            // The name alone would also match an A from the scene before, so the address is
            // compared.
            EXPECT_EQ(nav.Focused(rt.scenes()), &Get("A")) << "this scene's A, not the last one's";
        }
    }
    // Focus lands where it can: a hidden widget cannot take it.
    Load("NavGrid");
    // Called directly, since FocusOn would assert that Hidden got the focus.
    nav.Focus(Get("Hidden"));
    EXPECT_EQ(Focused(), "A");
}

TEST_F(UiNavigatorTest, AnOverlayKeptAcrossLoadsTakesTheFocusAndGivesItBack) {
    // The menu has a way back of its own, so the test can tell whose button Back clicks while the
    // card is up.
    Get<Button>("F").cancel = true;
    FocusOn("E");
    // A full-screen card over the menu, as an advert is shown.
    auto& card = rt.scenes().active().CreateObject("Card");
    auto& open = rt.scenes().active().CreateObject("Open", &card.transform()).AddComponent<Button>();
    open.rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 400, 120};
    auto& close = rt.scenes().active().CreateObject("Close", &card.transform()).AddComponent<Button>();
    close.rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, -200, 200, 80};
    close.cancel = true;
    // Hiding the card is what hands the focus back to the menu; the listener holds the card by
    // reference, so it must not run after this test's scope ends.
    close.onClick.AddListener([&] {
        ++clicks["Close"];
        card.SetActive(false);
    });
    // Moves the card with its two buttons to the kept scene, whose widgets then take the focus
    // ahead of the active scene's.
    rt.scenes().DontDestroyOnLoad(card);
    Frames(2);
    ASSERT_EQ(&rt.scenes().kept(), &card.scene());
    EXPECT_EQ(Focused(), "Open");
    // The keys stay on the card.
    for (std::string_view key : {buttons::kNavUp, buttons::kNavLeft, buttons::kNavRight}) {
        Tap(key);
        EXPECT_EQ(Focused(), "Open") << key;
    }
    Tap(buttons::kNavDown);
    EXPECT_EQ(Focused(), "Close");
    // Tab goes round the card's two buttons only, so from the last it wraps to Open.
    Tap(buttons::kNavNext);
    EXPECT_EQ(Focused(), "Open");
    // Back is the card's, not the menu's under it.
    Tap(buttons::kCancel);
    EXPECT_EQ(clicks["Close"], 1);
    EXPECT_EQ(clicks["F"], 0);
    EXPECT_EQ(Focused(), "E") << "the card gone, the menu has its focus back";
}

}  // namespace
}  // namespace torvex
