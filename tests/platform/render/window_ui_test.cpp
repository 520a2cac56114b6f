// The widgets operated in a real window: pointer, finger and keyboard events through SDL become
// the same calls tests make headless, and the keyboard focus shows. Needs a display (ctest runs
// it under Xvfb).

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "apps/game/game_view.h"
#include "platform/engine/runtime.h"
#include "platform/input/sdl_input.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/render/xvfb_relaunch.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_navigator.h"

namespace torvex {
namespace {

// Works real widgets through a real SDL window and checks the outcome, from the event queue to the
// drawn picture. A test builds a scene, pushes SDL events and runs frames: pumping the window
// hands the events to the SDL input through a listener, the Input hook lets the navigator act on
// them, and the Draw hook paints the result. The click and tap helpers run the frames they need
// themselves, while the bare key and finger pushes leave that to their callers. The fixture owns
// window, view, input and navigator, wires them in SetUp and takes them apart in reverse order.
constexpr int kWidth = 960, kHeight = 540;

// No desktop here: try again under Xvfb.
const auto* const kRelaunch = ::testing::AddGlobalTestEnvironment(new testing::XvfbRelaunch(Window::DisplayAvailable));

class WindowUi : public ::testing::Test {
protected:
    // The skip and the ASSERTs return from here at once. GoogleTest then leaves out the test body
    // but still calls TearDown, which may therefore find window_, view_ and sdl_ null.
    void SetUp() override {
        if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display to open a window on";
        WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        // Without vsync a frame need not wait for the display. The widgets' time does not depend
        // on it, since each frame is told that 1/60 s has passed.
        o.vsync = false;
        auto window = Window::Open(o);
        ASSERT_TRUE(window) << window.error();
        window_ = std::move(*window);
        auto view = game::GameView::Create(*window_);
        ASSERT_TRUE(view) << view.error();
        view_ = std::move(*view);
        // As the game window has it: the keys into the virtual input, the focus moved by them
        // each frame, and drawn.
        sdl_ = std::make_unique<SdlInput>(input_);
        // The listener forwards to this pointer without a null check, so it is set before the
        // listener is added.
        events_.sdl = sdl_.get();
        window_->AddListener(&events_);
        // The hook keeps `this` and uses sdl_ whenever it runs, so no frame may run once TearDown
        // has reset sdl_. BeginFrame comes before the navigator's update, which reads the same
        // input_.
        rt_.AddHook(FramePhase::Input, [this] {
            sdl_->BeginFrame();
            nav_.Update(rt_.scenes(), input_, 1.0f / 60.0f);
        });
        rt_.AddHook(FramePhase::Draw, [this] { Draw(); });
    }
    void Draw() {
        int w = 0, h = 0;
        // The size is asked for at each draw because the drawable can differ from the window size
        // requested, as on high-density displays.
        window_->DrawableSize(w, h);
        view_->Draw(rt_.scenes(), w, h, 1.0f / 60.0f, &nav_);
    }
    void TearDown() override {
        // The listener goes first, as it points into sdl_. The view was created from the window,
        // so it goes before the window does.
        if (window_) window_->RemoveListener(&events_);
        sdl_.reset();
        view_.reset();
        window_.reset();
    }
    /// Runs frames, each reading the window's events first, as the game loop does.
    void Frames(int n) {
        // Events pushed before the call reach the first of the n frames. With n = 0 nothing is
        // pumped and they stay queued, which the finger test uses to get down and up into one
        // frame.
        for (int i = 0; i < n; ++i) {
            window_->PumpEvents();
            rt_.Frame(1.0f / 60.0f);
        }
    }
    /// A press and release of the left button at the centre of `rect`.
    void ClickAt(const UiRect& rect) {
        // At 960x540 the canvas scale is 0.5. A 300x120 rect anchored and pivoted at (0.5, 0.5)
        // with offset (-420, 100) becomes 150x60 at (195, 190), so the click lands on (270, 220);
        // canvas y goes up, pixel y goes down.
        const ScreenRect r = LayoutRect(rect, kWidth, kHeight);
        ClickAtPixel(static_cast<int>(r.x + r.width / 2), static_cast<int>(r.y + r.height / 2));
    }
    void ClickAtPixel(int x, int y) {
        auto* w = static_cast<SDL_Window*>(window_->sdlWindow());
        // A pushed motion event does not change SDL's own mouse state, so the cursor is warped as
        // well, and code that polls and code that reads events see the same point.
        SDL_WarpMouseInWindow(w, x, y);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(w);
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
        Frames(2);
        // SDL_Event is a union: without clearing, the motion fields would show through as button
        // fields.
        e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(w);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        Frames(2);
        // The release reuses the press event, so window, button and position stay equal and only
        // type and state change. SDL_PushEvent copies the event, which makes reusing the local
        // fine.
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        Frames(3);
    }

    /// A finger down at (x0, y), slid to (x1, y) over a few frames, lifted there. (SDL 2's
    /// ImGui backend reads the mouse's buttons from the system, which a pushed event does not
    /// hold down: a finger is the pointer a test can drag.)
    void DragPixels(int x0, int x1, int y) {
        auto finger = [&](Uint32 type, int x) {
            SDL_Event e{};
            e.type = type;
            e.tfinger.touchId = 7;
            e.tfinger.fingerId = 1;
            e.tfinger.x = static_cast<float>(x) / kWidth;
            e.tfinger.y = static_cast<float>(y) / kHeight;
            e.tfinger.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window_->sdlWindow()));
            SDL_PushEvent(&e);
            Frames(2);
        };
        finger(SDL_FINGERDOWN, x0);
        for (int i = 1; i <= 4; ++i) finger(SDL_FINGERMOTION, x0 + (x1 - x0) * i / 4);
        finger(SDL_FINGERUP, x1);
        Frames(2);
    }
    void TypeText(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window_->sdlWindow()));
        SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
        SDL_PushEvent(&e);
        Frames(2);
    }

    // Fills in both the scancode and the keycode the current layout gives for it, so a reader of
    // either finds the key. Modifiers and repeat stay zero. Only queues the event: the caller has
    // to run frames.
    static void PushKey(SDL_Scancode key, bool down, SDL_Window* window) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        e.key.keysym.sym = SDL_GetKeyFromScancode(key);
        SDL_PushEvent(&e);
    }
    /// A key pressed for a frame, then let go.
    void TapKey(SDL_Scancode key) {
        auto* w = static_cast<SDL_Window*>(window_->sdlWindow());
        PushKey(key, true, w);
        Frames(1);
        PushKey(key, false, w);
        Frames(2);
    }
    /// A key pressed and let go while the window only draws, between two game frames (a
    /// display faster than 60 Hz draws more often than the game runs).
    void TapKeyBetweenFrames(SDL_Scancode key) {
        // Pumps and draws directly, not through rt_.Frame(), so neither BeginFrame nor the
        // navigator's update runs between press and release. Both have already reached sdl_ when
        // the next game frame starts, and the tap must still count there.
        auto* w = static_cast<SDL_Window*>(window_->sdlWindow());
        PushKey(key, true, w);
        window_->PumpEvents();
        Draw();
        PushKey(key, false, w);
        window_->PumpEvents();
        Draw();
        Frames(2);
    }
    void PushFinger(Uint32 type, const UiRect& rect) {
        const ScreenRect r = LayoutRect(rect, kWidth, kHeight);
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;  // a touch screen's, not SDL's mouse-as-finger
        e.tfinger.fingerId = 1;
        // The centre in pixels is divided by the window size: for a widget centred on (690, 220)
        // that is 690/960 = 0.719 and 220/540 = 0.407. Down and up share one fingerId, which pairs
        // them.
        e.tfinger.x = (r.x + r.width / 2) / kWidth;  // SDL gives fingers in 0..1 of the window
        e.tfinger.y = (r.y + r.height / 2) / kHeight;
        e.tfinger.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window_->sdlWindow()));
        SDL_PushEvent(&e);
    }
    // Gives a name even without a focus, so a failed comparison prints something readable and
    // nothing null is dereferenced.
    std::string Focused() {
        Widget* w = nav_.Focused(rt_.scenes());
        return w ? w->gameObject().name : "(none)";
    }
    /// Pixels of the focus ring's colour in a band just outside `rect` in the last picture.
    int RingPixels(const RgbaImage& frame, const UiRect& rect) {
        // For a widget of 150x60 at (195, 190) the loops cover x 183 to 356 and y 178 to 261, 174
        // by 84 pixels; leaving out the widget's own 9000 pixels, 5616 are looked at.
        const ScreenRect r = LayoutRect(rect, kWidth, kHeight);
        const int band = 12;  // (px) the ring and its glow lie inside this at the window's scale
        int n = 0;
        for (int y = static_cast<int>(r.y) - band; y < static_cast<int>(r.bottom()) + band; ++y)
            for (int x = static_cast<int>(r.x) - band; x < static_cast<int>(r.right()) + band; ++x) {
                // The range check comes first, so at() is never asked for a pixel off the picture.
                // Pixels inside the widget are skipped, so its face and label cannot be taken for
                // the ring; the 0.5 tests the pixel's centre.
                if (x < 0 || y < 0 || x >= frame.width || y >= frame.height || r.Contains(x + 0.5f, y + 0.5f)) continue;
                const uint8_t* p = frame.at(x, y);
                n += p[0] > 200 && p[1] > 150 && p[2] < 130;  // the warm gold of the focus
            }
        return n;
    }

    Runtime rt_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<game::GameView> view_;
    VirtualInput input_;
    std::unique_ptr<SdlInput> sdl_;
    UiNavigator nav_;
    struct ToInput final : WindowEventListener {
        SdlInput* sdl = nullptr;
        void OnWindowEvent(const SDL_Event& e) override { sdl->HandleEvent(e); }
    } events_;
    // Button handlers hold a reference to this map, so it belongs to the fixture and not to the
    // scene-building code.
    std::map<std::string, int> clicks_;
};

TEST_F(WindowUi, ClicksOperateButtonsAndToggles) {
    int clicks = 0;
    Toggle* toggle = nullptr;
    Button* hidden = nullptr;
    const UiRect buttonAt{0.3f, 0.5f, 0.5f, 0.5f, 0, 0, 300, 120};
    const UiRect toggleAt{0.7f, 0.5f, 0.5f, 0.5f, 0, 0, 300, 120};
    rt_.scenes().Register("Menu", [&](Scene& s) {
        s.CreateObject("cam").AddComponent<Camera>();
        auto& b = s.CreateObject("Play").AddComponent<Button>();
        b.label = "PLAY";
        b.rect = buttonAt;
        b.onClick.AddListener([&] { ++clicks; });
        toggle = &s.CreateObject("Sound").AddComponent<Toggle>();
        toggle->label = "Sound";
        toggle->rect = toggleAt;
        // A hidden button over the toggle takes no clicks.
        hidden = &s.CreateObject("Hidden").AddComponent<Button>();
        hidden->rect = toggleAt;
        // Adding 100 instead of 1 makes a click that reaches the hidden button stand out in the
        // count from one on PLAY.
        hidden->onClick.AddListener([&] { clicks += 100; });
        hidden->gameObject().SetActive(false);
    });
    // Loading runs the registered builder, which fills in toggle and hidden. The ASSERT ends the
    // test before a null pointer could be used.
    ASSERT_TRUE(rt_.scenes().LoadSceneNow("Menu"));
    Frames(3);
    ClickAt(buttonAt);
    EXPECT_EQ(clicks, 1);
    ClickAt(toggleAt);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(Focused(), "Sound") << "a click moves the keyboard focus too";
    ClickAt(toggleAt);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowUi, AnOverlayThatTakesTheFocusTakesThePointerToo) {
    int under = 0, closed = 0;
    const UiRect menuAt{0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 400, 140};
    const UiRect closeAt{0.5f, 0.2f, 0.5f, 0.5f, 0, 0, 300, 100};
    rt_.scenes().Register("Menu", [&](Scene& s) {
        s.CreateObject("cam").AddComponent<Camera>();
        auto& b = s.CreateObject("Play").AddComponent<Button>();
        b.rect = menuAt;
        b.onClick.AddListener([&] { ++under; });
    });
    ASSERT_TRUE(rt_.scenes().LoadSceneNow("Menu"));
    // A card among the kept objects, over the menu (an advert): past bug, a click on it went
    // to the menu's button underneath.
    auto& card = rt_.scenes().kept().CreateObject("Card");
    auto& picture = rt_.scenes().kept().CreateObject("Picture", &card.transform()).AddComponent<Image>();
    // At this window size the picture covers x 80 to 880 and y 45 to 495, so both the menu's
    // button, centred on (480, 270), and Close, centred on (480, 432), lie under or on it.
    picture.rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 1600, 900};
    auto& close = rt_.scenes().kept().CreateObject("Close", &card.transform()).AddComponent<Button>();
    close.rect = closeAt;
    close.cancel = true;
    // The handler destroys the card that owns the button being clicked, so this also exercises a
    // widget that goes away during its own click.
    close.onClick.AddListener([&] {
        ++closed;
        rt_.scenes().kept().Destroy(card);
    });
    Frames(3);
    ClickAt(menuAt);
    EXPECT_EQ(under, 0) << "the card is on top";
    ClickAt(closeAt);
    EXPECT_EQ(closed, 1);
    Frames(2);
    ClickAt(menuAt);
    EXPECT_EQ(under, 1) << "with the card gone the menu takes clicks again";
}

TEST_F(WindowUi, SlidersFollowThePointerAndDropdownsPickAnOption) {
    Slider* slider = nullptr;
    Dropdown* dropdown = nullptr;
    const UiRect sliderAt{0.5f, 0.8f, 0.5f, 0.5f, 0, 0, 800, 80};
    const UiRect dropdownAt{0.5f, 0.6f, 0.5f, 0.5f, 0, 0, 500, 90};
    rt_.scenes().Register("Options", [&](Scene& s) {
        s.CreateObject("cam").AddComponent<Camera>();
        slider = &s.CreateObject("Volume").AddComponent<Slider>();
        slider->rect = sliderAt;
        slider->minValue = 0;
        slider->maxValue = 10;
        slider->wholeNumbers = true;
        dropdown = &s.CreateObject("Camera").AddComponent<Dropdown>();
        dropdown->options = {"Chase", "Far", "Nose", "Cockpit"};
        dropdown->rect = dropdownAt;
    });
    ASSERT_TRUE(rt_.scenes().LoadSceneNow("Options"));
    Frames(3);

    // Three quarters along the track.
    const ScreenRect track = LayoutRect(sliderAt, kWidth, kHeight);
    // The track is 400 px wide from x = 280, so the click is at 280 + 300 = 580, or 7.5 on the 0
    // to 10 scale.
    ClickAtPixel(static_cast<int>(track.x + track.width * 0.75f), static_cast<int>(track.y + track.height / 2));
    EXPECT_FLOAT_EQ(slider->value(), 8.0f);  // 7.5 rounded to whole numbers

    // Open the list, then take its third row (rows as tall as the dropdown, under it).
    ClickAt(dropdownAt);
    const ScreenRect box = LayoutRect(dropdownAt, kWidth, kHeight);
    // The box is 45 px high and ends at 238.5. Adding 2.6 heights gives 355.5, cut to 355, inside
    // the third row (328.5 to 373.5), hence index 2, "Nose".
    ClickAtPixel(static_cast<int>(box.x + box.width / 2), static_cast<int>(box.bottom() + box.height * 2.6f));
    EXPECT_EQ(dropdown->value(), 2);
}

// A row of three buttons with a way back under them.
void BuildRow(Scene& s, std::map<std::string, int>& clicks) {
    s.CreateObject("cam").AddComponent<Camera>();
    struct Made { const char* name; UiRect at; bool cancel; };
    // In this window neighbours in the row are 60 px apart and Back starts 90 px below the row, so
    // the 12 px bands searched for the ring never overlap. Back is centred under Two, which
    // decides where the up arrow leads from it.
    const Made made[] = {{"One", {0.5f, 0.5f, 0.5f, 0.5f, -420, 100, 300, 120}, false},
                          {"Two", {0.5f, 0.5f, 0.5f, 0.5f, 0, 100, 300, 120}, false},
                          {"Three", {0.5f, 0.5f, 0.5f, 0.5f, 420, 100, 300, 120}, false},
                          {"Back", {0.5f, 0.5f, 0.5f, 0.5f, 0, -200, 300, 120}, true}};
    for (const Made& sp : made) {
        auto& b = s.CreateObject(sp.name).AddComponent<Button>();
        b.label = sp.name;
        b.rect = sp.at;
        b.cancel = sp.cancel;
        b.onClick.AddListener([&clicks, name = std::string(sp.name)] { ++clicks[name]; });
    }
}

TEST_F(WindowUi, KeysMoveTheFocusRingAndEnterPressesTheFocusedButton) {
    rt_.scenes().Register("Row", [&](Scene& s) { BuildRow(s, clicks_); });
    ASSERT_TRUE(rt_.scenes().LoadSceneNow("Row"));
    Frames(3);
    struct Step { const char* what; SDL_Scancode key; const char* focused; };
    const Step steps[] = {
        {"at first, the first in reading order", SDL_SCANCODE_UNKNOWN, "One"},
        {"Tab", SDL_SCANCODE_TAB, "Two"},
        {"right arrow", SDL_SCANCODE_RIGHT, "Three"},
        {"down arrow", SDL_SCANCODE_DOWN, "Back"},
        {"up arrow: the one above", SDL_SCANCODE_UP, "Two"},
        {"left arrow", SDL_SCANCODE_LEFT, "One"},
    };
    // The steps build on each other: each starts from the focus the one before left, so a wrong
    // focus ends the test at once. The unknown scancode marks the step that presses nothing.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        if (st.key != SDL_SCANCODE_UNKNOWN) TapKey(st.key);
        ASSERT_EQ(Focused(), st.focused);
        // The ring shows around the focused button and no other.
        const RgbaImage frame = view_->renderer().ReadFrame();
        // With the variable set, the pictures are kept for looking at. They are named after the
        // focused button, so a later step on the same button overwrites the earlier picture.
        if (const char* dir = std::getenv("TORVEX_TEST_PICTURES"))
            WritePng(std::string(dir) + "/focus-" + st.focused + ".png", frame);
        for (const char* name : {"One", "Two", "Three", "Back"}) {
            const int ring = RingPixels(frame, rt_.scenes().Find(name)->GetComponent<Button>()->rect);
            if (std::string(name) == st.focused) {
                EXPECT_GT(ring, 200) << name;
            } else {
                EXPECT_EQ(ring, 0) << name;
            }
        }
    }
    EXPECT_TRUE(clicks_.empty()) << "moving presses nothing";
    TapKey(SDL_SCANCODE_TAB);
    TapKey(SDL_SCANCODE_RETURN);
    // The whole map is compared before any clicks_["..."] look-up, since operator[] would add a
    // zero entry and spoil the comparison.
    EXPECT_EQ(clicks_, (std::map<std::string, int>{{"Two", 1}}));
    TapKey(SDL_SCANCODE_KP_ENTER);
    EXPECT_EQ(clicks_["Two"], 2);
    // The focus is still on Two here, so Escape must find Back by its cancel flag and not by the
    // focus.
    TapKey(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(clicks_["Back"], 1);
    EXPECT_EQ(clicks_["One"] + clicks_["Three"], 0);
}

TEST_F(WindowUi, AFingerTapPressesAButtonAndTakesTheFocus) {
    rt_.scenes().Register("Row", [&](Scene& s) { BuildRow(s, clicks_); });
    ASSERT_TRUE(rt_.scenes().LoadSceneNow("Row"));
    Frames(3);
    const UiRect three = rt_.scenes().Find("Three")->GetComponent<Button>()->rect;
    struct Row { const char* what; int heldFrames; };
    const Row taps[] = {{"held for a few frames", 3}, {"down and up within one frame", 0}};
    int expect = 0;
    for (const Row& t : taps) {
        SCOPED_TRACE(t.what);
        PushFinger(SDL_FINGERDOWN, three);
        // With 0 no frame runs, so the next pump delivers down and up together; the button must
        // still count one press.
        Frames(t.heldFrames);
        PushFinger(SDL_FINGERUP, three);
        Frames(3);
        EXPECT_EQ(clicks_["Three"], ++expect);
        EXPECT_EQ(Focused(), "Three");
    }
    EXPECT_EQ(clicks_.size(), 1u) << "nothing else pressed";
}

/// The row with a name field over it, holding `held`; what ends its edit goes to `ended`.
InputField* NameRow(Runtime& rt, std::map<std::string, int>& clicks, std::string& ended, const char* held = "") {
    InputField* field = nullptr;
    rt.scenes().Register("Name", [&](Scene& s) {
        BuildRow(s, clicks);
        field = &s.CreateObject("Name").AddComponent<InputField>();
        field->rect = {0.5f, 0.5f, 0.5f, 0.5f, 0, 350, 600, 100};
        field->SetText(held);
        field->onEndEdit.AddListener([&ended](const std::string& t) { ended = t; });
    });
    EXPECT_TRUE(rt.scenes().LoadSceneNow("Name"));
    return field;
}

TEST_F(WindowUi, EnterOpensAFieldForTypingAndClosesIt) {
    std::string ended;
    InputField* field = NameRow(rt_, clicks_, ended);
    Frames(3);
    ASSERT_EQ(Focused(), "Name") << "topmost";
    TapKey(SDL_SCANCODE_RETURN);
    Frames(2);
    ASSERT_TRUE(nav_.textEditing());
    TypeText("Ana");
    // Typing: the arrows move the caret, not the focus.
    TapKey(SDL_SCANCODE_DOWN);
    EXPECT_EQ(Focused(), "Name");
    TapKeyBetweenFrames(SDL_SCANCODE_RETURN);
    EXPECT_EQ(field->text(), "Ana");
    EXPECT_EQ(ended, "Ana");
    EXPECT_FALSE(nav_.textEditing()) << "the Enter that closed the field did not open it again";
    TapKey(SDL_SCANCODE_DOWN);
    EXPECT_EQ(Focused(), "Two");
    EXPECT_TRUE(clicks_.empty());
}

// Once a slider at its low end did not follow a drag that began on its knob.
TEST_F(WindowUi, ASliderFollowsADragFromItsKnobAtEitherEnd) {
    Slider* slider = nullptr;
    const UiRect at{0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 1200, 60};  // the options' steering rate
    rt_.scenes().Register("Rate", [&](Scene& s) {
        s.CreateObject("cam").AddComponent<Camera>();
        slider = &s.CreateObject("Rate").AddComponent<Slider>();
        slider->rect = at;
        slider->minValue = 0.5f;
        slider->maxValue = 2.0f;
    });
    const ScreenRect track = LayoutRect(at, kWidth, kHeight);
    const float knob = track.height * 0.32f;  // (px) the knob's radius as drawn
    const int y = static_cast<int>(track.y + track.height / 2);
    struct Case {
        const char* what;
        float from;      // the value before
        float grab;      // (px) where the press lands, from the knob's centre
        float to;        // (0..1 of the track) where the drag ends
        float expected;  // the value after
    } cases[] = {
        {"at the low end, on the knob's centre", 0.5f, 0, 0.5f, 1.25f},
        {"at the low end, on the knob's outer half", 0.5f, -knob * 0.6f, 0.5f, 1.25f},
        {"at the high end, on the knob's outer half", 2.0f, knob * 0.6f, 0.25f, 0.875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rt_.scenes().LoadSceneNow("Rate"));
        slider->SetValueWithoutNotify(c.from);
        Frames(3);
        const float knobX = track.x + track.width * (c.from - 0.5f) / 1.5f;
        DragPixels(static_cast<int>(knobX + c.grab), static_cast<int>(track.x + track.width * c.to), y);
        EXPECT_NEAR(slider->value(), c.expected, 0.01f);
    }
}

// Once the focused name field showed the ring but dropped what was typed until clicked.
TEST_F(WindowUi, AFocusedFieldTakesTypingWithoutAClick) {
    std::string ended;
    InputField* field = NameRow(rt_, clicks_, ended, "Bo");
    Frames(3);
    ASSERT_EQ(Focused(), "Name") << "topmost";
    ASSERT_FALSE(nav_.textEditing());
    TypeText("b");
    TypeText("y");
    EXPECT_EQ(field->text(), "Boby") << "every character, after what it held";
    EXPECT_TRUE(nav_.textEditing());
    TapKeyBetweenFrames(SDL_SCANCODE_RETURN);
    EXPECT_EQ(ended, "Boby");
    EXPECT_FALSE(nav_.textEditing());
    // Focus elsewhere: typing goes nowhere.
    TapKey(SDL_SCANCODE_DOWN);
    ASSERT_EQ(Focused(), "Two");
    TypeText("x");
    EXPECT_EQ(field->text(), "Boby");
    EXPECT_TRUE(clicks_.empty());
}

}  // namespace
}  // namespace torvex
