// Keyboard, gamepads, mouse and touch through SDL into the virtual input, by SDL events built
// here and, for pads, SDL's virtual joysticks (plugged in and out like real ones). No window.

#include "platform/input/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace torvex {
namespace {

// Feeds SDL events to SdlInput and checks what VirtualInput then reports as axes, buttons, keys
// and tilt. The builders below make events that tests pass straight to HandleEvent, while
// VirtualPad makes SDL queue its own, which Pump drains into the same call. Events only gather
// state: BeginFrame publishes it, so a call to a reading helper stands for one frame. A pad has to
// be known to SdlInput, from its construction or through Pump, before events with its id count.
// Most tables press, read, release and read again on one shared SdlInput, so a row must leave
// nothing held for the next.
SDL_Event Key(SDL_Scancode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = key;
    return e;
}

// Takes an int so that tables can write plain numbers. SDL's range is lopsided, -32768 to 32767,
// and a value outside it would not survive the cast to Sint16.
SDL_Event Axis(SDL_JoystickID pad, SDL_GameControllerAxis axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value);
    return e;
}

// Direction is given twice, in the event type and in the state field, as SDL does itself; the two
// must agree.
SDL_Event Button(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

// The values are in m/s², so callers scale by SDL_STANDARD_GRAVITY to express fractions of one g.
SDL_Event Accelerometer(SDL_JoystickID pad, float x, float y, float z) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERSENSORUPDATE;
    e.csensor.which = pad;
    e.csensor.sensor = SDL_SENSOR_ACCEL;
    e.csensor.data[0] = x;
    e.csensor.data[1] = y;
    e.csensor.data[2] = z;
    return e;
}

// Positions are fractions of the window, 0 to 1, not pixels. The default touch id stands for an
// ordinary touch device; passing SDL_MOUSE_TOUCHID marks a finger that SDL made up from the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Positions here are pixels, unlike a finger's. SDL_Event is a union in which motion and button
// events lay out their fields differently, so the type decides which member may be filled. Passing
// SDL_TOUCH_MOUSEID as the source marks a mouse event that SDL made up from a touch.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// The two data fields carry the new width and height for a size change; for a focus loss they stay
// 0.
SDL_Event Window(SDL_WindowEventID what, int w = 0, int h = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(what);
    e.window.data1 = w;
    e.window.data2 = h;
    return e;
}

// A pad made by SDL itself: plugging it in and out sends the events a real one does.
class VirtualPad {
public:
    // Attaching returns a device index, negative on failure. The index can shift when another pad
    // comes or goes, so the lasting instance id is kept instead. On failure the id stays -1, which
    // ok() reports and tests use to skip.
    VirtualPad() {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index >= 0) id_ = SDL_JoystickGetDeviceInstanceID(index);
    }
    ~VirtualPad() { Unplug(); }
    // Not copyable: a copy would close the same joystick handle a second time when destroyed.
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool ok() const { return id_ >= 0; }
    SDL_JoystickID id() const { return id_; }
    // Can be called twice, as happens when a test unplugs a pad and its destructor runs later: the
    // second time no device carries the id and the loop ends without effect. The id itself is
    // kept, so id() still names the pad that is gone.
    void Unplug() {
        // Device indexes shift as pads come and go: find this one's now.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) {
                // The handle is closed before its device is detached, and cleared so that it can't
                // be closed again.
                if (handle_) SDL_JoystickClose(handle_);
                handle_ = nullptr;
                SDL_JoystickDetachVirtual(i);
                return;
            }
    }
    /// Moves a real axis of the pad; SDL reports it on the next poll.
    void SetAxis(SDL_GameControllerAxis axis, int value) {
        // Opened on first use, because SDL sets a virtual axis through an open joystick. Once the
        // pad is unplugged Index() gives -1, the open fails and the move is dropped by the check
        // below.
        if (!handle_) handle_ = SDL_JoystickOpen(Index());
        if (handle_) SDL_JoystickSetVirtualAxis(handle_, axis, static_cast<Sint16>(value));
    }

private:
    // Looked up afresh at each call rather than stored, since indexes move; -1 when the pad is no
    // longer attached.
    int Index() const {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) return i;
        return -1;
    }
    SDL_JoystickID id_ = -1;
    // Owned here: null until the first SetAxis, closed by Unplug.
    SDL_Joystick* handle_ = nullptr;
};

class SdlInputTest : public ::testing::Test {
protected:
    // SDL's state is global to the process, so it is started once for the suite, while the virtual
    // input below is new for each test.
    static void SetUpTestSuite() {
        // Events and pads only: no window, no display needed.
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
    // Drops what an earlier test left queued. A pad destroyed at the end of a test queues its
    // removal after the last Pump, and that event would otherwise turn up in the next test.
    void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // A fixture member, so it outlives the SdlInput objects that the test bodies create on it and
    // that let go of their values when destroyed.
    VirtualInput input;

    // Compared exactly, without tolerance. Steering and keys must give whole values, and the rows
    // for half-pressed triggers spell out the same division by 32767 that is expected of the
    // input.
    struct Drive {
        float h, v, jump;
        bool fire;
        bool operator==(const Drive&) const = default;
    };
    // gtest finds this through argument-dependent lookup, which for a nested type also searches
    // the friends of the enclosing class.
    friend std::ostream& operator<<(std::ostream& os, const Drive& d) {
        return os << "{H " << d.h << ", V " << d.v << ", Jump " << d.jump << ", Fire1 " << d.fire << "}";
    }
    // Starts a new frame before reading, so two calls in a row tell a held control, which stays,
    // from a tap, which is gone the second time.
    Drive Read(SdlInput& sdl) {
        sdl.BeginFrame();
        return {input.GetAxis(axes::kHorizontal), input.GetAxis(axes::kVertical), input.GetAxis(axes::kJump),
                input.GetButton(buttons::kFire1)};
    }
    /// The navigation buttons held this frame, by name, in a fixed order.
    std::string Nav(SdlInput& sdl) {
        sdl.BeginFrame();
        std::string held;
        // The order of this list is the order of names in the expected strings: stick up and left
        // gives "NavUp NavLeft", whichever axis event came first.
        for (std::string_view b : {buttons::kNavUp, buttons::kNavDown, buttons::kNavLeft, buttons::kNavRight,
                                   buttons::kNavNext, buttons::kNavPrevious, buttons::kSubmit, buttons::kCancel})
            if (input.GetButton(b)) {
                if (!held.empty()) held += ' ';
                held += b;
            }
        return held;
    }
    // What SDL has queued (pads plugged in or out, axes moved), handed over as the window's
    // loop would.
    static void Pump(SdlInput& sdl) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) sdl.HandleEvent(e);
    }
};

TEST_F(SdlInputTest, KeyboardDrivesTheAxes) {
    struct Row { const char* what; std::initializer_list<SDL_Scancode> keys; Drive expect; };
    // Two keys for the same direction must not add up: A with the left arrow is still -1, not -2.
    // Opposite keys do cancel, -1 + 1 = 0.
    const Row rows[] = {
        {"nothing", {}, {0, 0, 0, false}},
        {"left arrow", {SDL_SCANCODE_LEFT}, {-1, 0, 0, false}},
        {"A", {SDL_SCANCODE_A}, {-1, 0, 0, false}},
        {"right arrow", {SDL_SCANCODE_RIGHT}, {1, 0, 0, false}},
        {"D", {SDL_SCANCODE_D}, {1, 0, 0, false}},
        {"left and right: straight", {SDL_SCANCODE_LEFT, SDL_SCANCODE_D}, {0, 0, 0, false}},
        {"A and left arrow: still exactly -1", {SDL_SCANCODE_A, SDL_SCANCODE_LEFT}, {-1, 0, 0, false}},
        {"up arrow: throttle", {SDL_SCANCODE_UP}, {0, 1, 0, false}},
        {"W", {SDL_SCANCODE_W}, {0, 1, 0, false}},
        {"down arrow: reverse", {SDL_SCANCODE_DOWN}, {0, -1, 0, false}},
        {"S", {SDL_SCANCODE_S}, {0, -1, 0, false}},
        {"up and down: neither", {SDL_SCANCODE_W, SDL_SCANCODE_DOWN}, {0, 0, 0, false}},
        {"space: brake", {SDL_SCANCODE_SPACE}, {0, 0, 1, false}},
        {"left ctrl: Fire1", {SDL_SCANCODE_LCTRL}, {0, 0, 0, true}},
        {"throttle, right and brake", {SDL_SCANCODE_W, SDL_SCANCODE_D, SDL_SCANCODE_SPACE}, {1, 1, 1, false}},
        {"an unused key", {SDL_SCANCODE_K}, {0, 0, 0, false}},
    };
    SdlInput sdl(input);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (auto k : r.keys) sdl.HandleEvent(Key(k, true));
        EXPECT_EQ(Read(sdl), r.expect);
        EXPECT_EQ(Read(sdl), r.expect);  // held: the same next frame
        for (auto k : r.keys) sdl.HandleEvent(Key(k, false));
        EXPECT_EQ(Read(sdl), (Drive{0, 0, 0, false}));
    }
}

TEST_F(SdlInputTest, KeyTapsRepeatsFocusAndLifetime) {
    SdlInput sdl(input);
    // Pressed and let go between two frames: held for one.
    sdl.HandleEvent(Key(SDL_SCANCODE_LEFT, true));
    sdl.HandleEvent(Key(SDL_SCANCODE_LEFT, false));
    // Both events came before this frame, so the key is already up; the press must still last for
    // this one read.
    EXPECT_EQ(Read(sdl).h, -1.0f);
    EXPECT_EQ(Read(sdl).h, 0.0f);
    // The key repeat of a held key changes nothing; its release does.
    sdl.HandleEvent(Key(SDL_SCANCODE_UP, true));
    sdl.HandleEvent(Key(SDL_SCANCODE_UP, true, true));
    EXPECT_EQ(Read(sdl).v, 1.0f);
    // The window loses focus: no key-up will come, so everything is let go.
    sdl.HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    // The up arrow is not released anywhere in this test, so only the focus loss can bring the
    // axis back to 0.
    EXPECT_EQ(Read(sdl).v, 0.0f);
    // Destroyed while a key is held: nothing left pressed behind it.
    {
        SdlInput other(input);
        // Two SdlInputs now write to the same virtual input. The outer one holds nothing since the
        // focus loss, so the 1 read below comes from this one.
        other.HandleEvent(Key(SDL_SCANCODE_D, true));
        other.BeginFrame();
        EXPECT_EQ(input.GetAxis(axes::kHorizontal), 1.0f);
    }
    // Read without another BeginFrame: the destructor alone must have cleared the axis.
    EXPECT_EQ(input.GetAxis(axes::kHorizontal), 0.0f);
    // Out-of-range key codes are ignored.
    sdl.HandleEvent(Key(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5), true));
    // SDL_NUM_SCANCODES is one past the highest scancode, so the event above names no key at all.
    EXPECT_EQ(Read(sdl), (Drive{0, 0, 0, false}));
}

TEST_F(SdlInputTest, KeysForTheMenus) {
    struct Row { const char* what; std::initializer_list<SDL_Scancode> keys; const char* expect; };
    // Drive and menu bindings overlap in part: the arrows do both, W and space only drive. Shift
    // turns Tab into NavPrevious and Alt takes Enter away from Submit, so the modifier is listed
    // first in order to be down already when the other key arrives.
    const Row rows[] = {
        {"up arrow", {SDL_SCANCODE_UP}, "NavUp"},
        {"down arrow", {SDL_SCANCODE_DOWN}, "NavDown"},
        {"left arrow", {SDL_SCANCODE_LEFT}, "NavLeft"},
        {"right arrow", {SDL_SCANCODE_RIGHT}, "NavRight"},
        {"W drives but moves nothing", {SDL_SCANCODE_W}, ""},
        {"Tab", {SDL_SCANCODE_TAB}, "NavNext"},
        {"left Shift+Tab", {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_TAB}, "NavPrevious"},
        {"right Shift+Tab", {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_TAB}, "NavPrevious"},
        {"Enter", {SDL_SCANCODE_RETURN}, "Submit"},
        {"keypad Enter", {SDL_SCANCODE_KP_ENTER}, "Submit"},
        {"Alt+Enter is the window's fullscreen", {SDL_SCANCODE_LALT, SDL_SCANCODE_RETURN}, ""},
        {"Escape", {SDL_SCANCODE_ESCAPE}, "Cancel"},
        {"space brakes", {SDL_SCANCODE_SPACE}, ""},
    };
    SdlInput sdl(input);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (auto k : r.keys) sdl.HandleEvent(Key(k, true));
        EXPECT_EQ(Nav(sdl), r.expect);
        EXPECT_EQ(Nav(sdl), r.expect) << "held: the same next frame";
        // Keys go up in the order they went down, so Shift leaves before Tab; no NavNext may come
        // out of that.
        for (auto k : r.keys) sdl.HandleEvent(Key(k, false));
        EXPECT_EQ(Nav(sdl), "");
    }
    // The arrows still drive.
    sdl.HandleEvent(Key(SDL_SCANCODE_UP, true));
    EXPECT_EQ(Read(sdl).v, 1.0f);
    sdl.HandleEvent(Key(SDL_SCANCODE_UP, false));

    // Pressed and let go between two frames: held for one frame, so it counts once.
    struct Tap { const char* what; std::vector<SDL_Event> events; const char* expect; };
    // By the time the frame is read Shift and Tab are both up, so the direction has to be settled
    // when Tab goes down. The plain Tab that follows shows that the earlier Shift is not
    // remembered.
    const Tap taps[] = {
        {"Enter", {Key(SDL_SCANCODE_RETURN, true), Key(SDL_SCANCODE_RETURN, false)}, "Submit"},
        {"Escape", {Key(SDL_SCANCODE_ESCAPE, true), Key(SDL_SCANCODE_ESCAPE, false)}, "Cancel"},
        {"an arrow", {Key(SDL_SCANCODE_DOWN, true), Key(SDL_SCANCODE_DOWN, false)}, "NavDown"},
        {"Shift+Tab, Shift let go first",
         {Key(SDL_SCANCODE_LSHIFT, true), Key(SDL_SCANCODE_TAB, true), Key(SDL_SCANCODE_LSHIFT, false),
          Key(SDL_SCANCODE_TAB, false)},
         "NavPrevious"},
        {"Tab again, no Shift", {Key(SDL_SCANCODE_TAB, true), Key(SDL_SCANCODE_TAB, false)}, "NavNext"},
    };
    for (const Tap& t : taps) {
        SCOPED_TRACE(t.what);
        for (const auto& e : t.events) sdl.HandleEvent(e);
        EXPECT_EQ(Nav(sdl), t.expect);
        EXPECT_EQ(Nav(sdl), "");
    }
}

TEST_F(SdlInputTest, TheRacesOwnKeysAndPadButtons) {
    // Names come out in the order of this list, which is why Escape reads "Pause Cancel" and not
    // the other way round.
    auto held = [this](SdlInput& sdl) {
        sdl.BeginFrame();
        std::string out;
        for (std::string_view b : {buttons::kPause, buttons::kDrs, buttons::kReset, buttons::kCamera, buttons::kCancel})
            if (input.GetButton(b)) out += (out.empty() ? "" : " ") + std::string(b);
        return out;
    };
    struct Row { const char* what; SDL_Scancode key; const char* expect; };
    const Row keys[] = {
        {"Escape: the way back and the pause key at once", SDL_SCANCODE_ESCAPE, "Pause Cancel"},
        {"P", SDL_SCANCODE_P, "Pause"},
        {"left Shift", SDL_SCANCODE_LSHIFT, "DRS"},
        {"F", SDL_SCANCODE_F, "DRS"},
        {"R", SDL_SCANCODE_R, "Reset"},
        {"C", SDL_SCANCODE_C, "Camera"},
        {"space brakes, nothing more", SDL_SCANCODE_SPACE, ""},
    };
    SdlInput sdl(input);
    for (const Row& r : keys) {
        SCOPED_TRACE(r.what);
        sdl.HandleEvent(Key(r.key, true));
        EXPECT_EQ(held(sdl), r.expect);
        sdl.HandleEvent(Key(r.key, false));
        EXPECT_EQ(held(sdl), "");
    }
    // The pad comes after the keyboard rows, so that those have run even where SDL can't make one
    // and the test stops here as skipped.
    VirtualPad pad;
    if (!pad.ok()) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
    // Delivers SDL's "added" event; before that the pad's id means nothing to SdlInput.
    Pump(sdl);
    struct PadRow { const char* what; SDL_GameControllerButton button; const char* expect; };
    // Unlike Escape, which is both, B gives Cancel without Pause.
    const PadRow pads[] = {
        {"Start", SDL_CONTROLLER_BUTTON_START, "Pause"},
        {"left shoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "DRS"},
        {"Y", SDL_CONTROLLER_BUTTON_Y, "Reset"},
        {"right shoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "Camera"},
        {"B: the way back only, never a pause", SDL_CONTROLLER_BUTTON_B, "Cancel"},
    };
    for (const PadRow& r : pads) {
        SCOPED_TRACE(r.what);
        sdl.HandleEvent(Button(pad.id(), r.button, true));
        // Released before any frame has begun, so these rows also check that a short pad press is
        // held over for one frame.
        sdl.HandleEvent(Button(pad.id(), r.button, false));
        EXPECT_EQ(held(sdl), r.expect) << "a press shorter than a frame counts";
        EXPECT_EQ(held(sdl), "");
    }
    EXPECT_EQ(input.tiltSensor(), TiltSensor::None) << "SDL's virtual pads have no motion sensor, nor this machine";
}

// The keys the test controllers read by name, and the engine's own axes they drive by.
TEST_F(SdlInputTest, TheTestControllersKeysAndTheEnginesAxes) {
    // Reads through GetKey rather than GetButton: the same physical key can answer to both, under
    // different names.
    auto keys = [this](SdlInput& sdl) {
        sdl.BeginFrame();
        std::string out;
        for (std::string_view k : {keys::kF, keys::kSpace})
            if (input.GetKey(k)) out += (out.empty() ? "" : " ") + std::string(k);
        return out;
    };
    struct Row { const char* what; SDL_Scancode key; const char* expect; };
    // F and left Shift both give the DRS button in the test above, but left Shift must not pass
    // for the key F here.
    const Row rows[] = {
        {"F", SDL_SCANCODE_F, "F"},
        {"space", SDL_SCANCODE_SPACE, "Space"},
        {"left Shift is DRS, not the key F", SDL_SCANCODE_LSHIFT, ""},
        {"W", SDL_SCANCODE_W, ""},
    };
    SdlInput sdl(input);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sdl.HandleEvent(Key(r.key, true));
        EXPECT_EQ(keys(sdl), r.expect);
        sdl.HandleEvent(Key(r.key, false));
        EXPECT_EQ(keys(sdl), "");
    }

    // The keyboard reaches the engine's axes; the on-screen buttons and code only the virtual ones.
    sdl.HandleEvent(Key(SDL_SCANCODE_W, true));
    // Three sources are now active: the keyboard on the vertical axis, touch on the horizontal and
    // code on the vertical. The engine axis must see the first alone, hence 1 and 0 below, while
    // GetAxis also sees the touch.
    input.SetAxis(axes::kHorizontal, 1, InputSource::Touch);
    input.SetAxis(axes::kVertical, 1, InputSource::Code);
    sdl.BeginFrame();
    EXPECT_EQ(input.GetEngineAxis(axes::kVertical), 1);
    EXPECT_EQ(input.GetEngineAxis(axes::kHorizontal), 0);
    EXPECT_EQ(input.GetAxis(axes::kHorizontal), 1);
    sdl.HandleEvent(Key(SDL_SCANCODE_W, false));
    sdl.BeginFrame();
    // With W up the engine axis drops to 0, but the value set by code still stands on the virtual
    // one.
    EXPECT_EQ(input.GetEngineAxis(axes::kVertical), 0);
    EXPECT_EQ(input.GetAxis(axes::kVertical), 1);

    VirtualPad pad;
    if (!pad.ok()) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
    Pump(sdl);
    struct PadRow { const char* what; SDL_GameControllerButton button; const char* expect; };
    // Pad buttons can answer to key names as well: the ones for DRS and brake read as F and Space,
    // while A, which drives the throttle, has no key name.
    const PadRow pads[] = {
        {"left shoulder, the pad's DRS", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "F"},
        {"B, the pad's brake", SDL_CONTROLLER_BUTTON_B, "Space"},
        {"A", SDL_CONTROLLER_BUTTON_A, ""},
    };
    for (const PadRow& r : pads) {
        SCOPED_TRACE(r.what);
        sdl.HandleEvent(Button(pad.id(), r.button, true));
        EXPECT_EQ(keys(sdl), r.expect);
        sdl.HandleEvent(Button(pad.id(), r.button, false));
        EXPECT_EQ(keys(sdl), "");
    }
    sdl.HandleEvent(Button(pad.id(), SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true));
    sdl.BeginFrame();
    // Touch still holds this axis at 1, but the engine axis leaves touch out, so the 1 is the
    // D-pad's.
    EXPECT_EQ(input.GetEngineAxis(axes::kHorizontal), 1) << "a pad drives the engine's axes too";
}

TEST_F(SdlInputTest, QAndETiltWhileHeld) {
    SdlInput sdl(input);
    struct Row { const char* what; SDL_Scancode key; float x; };
    // The rest position is (0, 0, -1), a device lying flat. With the default options a held key
    // tilts it all the way, so x reaches -1 or 1.
    const Row rows[] = {{"Q tilts left", SDL_SCANCODE_Q, -1}, {"E tilts right", SDL_SCANCODE_E, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        sdl.HandleEvent(Key(r.key, true));
        sdl.BeginFrame();
        EXPECT_FLOAT_EQ(input.acceleration().x, r.x);
        sdl.HandleEvent(Key(r.key, false));
        sdl.BeginFrame();
        EXPECT_EQ(input.acceleration(), (Vector3{0, 0, -1}));  // lying flat again
    }
    // A second SdlInput on the same virtual input, with half the key tilt. The first holds no key
    // and begins no further frame, so the readings below are this one's.
    SdlInput half(input, {.keyTilt = 0.5f});
    half.HandleEvent(Key(SDL_SCANCODE_E, true));
    half.BeginFrame();
    EXPECT_FLOAT_EQ(input.acceleration().x, 0.5f);
    // Tilting turns the vector instead of lengthening it: with x at 0.5 the rest must measure
    // sqrt(1 - 0.25), about 0.866.
    EXPECT_NEAR(input.acceleration().magnitude(), 1.0f, 1e-5f);  // still one g, tilted
}

TEST_F(SdlInputTest, GamepadLayout) {
    VirtualPad pad;
    if (!pad.ok()) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
    SdlInput sdl(input);
    Pump(sdl);
    // Asserted because events for a pad that isn't known are ignored, and the rows below would
    // then fail for the wrong reason.
    ASSERT_EQ(sdl.gamepadCount(), 1);
    const SDL_JoystickID id = pad.id();

    using A = SDL_GameControllerAxis;
    using B = SDL_GameControllerButton;
    struct Row {
        const char* what;
        std::map<A, int> axes;
        std::initializer_list<B> held;
        Drive expect;
    };
    const A kStick = SDL_CONTROLLER_AXIS_LEFTX;
    const A kLT = SDL_CONTROLLER_AXIS_TRIGGERLEFT, kRT = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // The stick steers like a button: 9000 gives 0 and -16400, just past half of the range,
    // already gives a full -1. Triggers are proportional: 16384 / 32767 is about 0.5, while 900,
    // under 3 percent, is dropped as noise. Left trigger at 9830 brakes by about 0.3 without
    // setting Fire1; pulled fully it does both. Contributions to one axis add up, so stick right
    // and D-pad left cancel.
    const Row rows[] = {
        {"at rest", {}, {}, {0, 0, 0, false}},
        {"stick well right: exactly 1", {{kStick, 20000}}, {}, {1, 0, 0, false}},
        {"stick fully left", {{kStick, -32768}}, {}, {-1, 0, 0, false}},
        {"stick a little right: 0, never part-way", {{kStick, 9000}}, {}, {0, 0, 0, false}},
        {"stick just past the dead zone", {{kStick, -16400}}, {}, {-1, 0, 0, false}},
        {"D-pad left", {}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {-1, 0, 0, false}},
        {"D-pad right", {}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, {1, 0, 0, false}},
        {"stick right, D-pad left: straight", {{kStick, 30000}}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {0, 0, 0, false}},
        {"right trigger full: throttle", {{kRT, 32767}}, {}, {0, 1, 0, false}},
        {"right trigger half: half throttle", {{kRT, 16384}}, {}, {0, 16384.0f / 32767, 0, false}},
        {"a resting trigger's noise: nothing", {{kRT, 900}}, {}, {0, 0, 0, false}},
        {"A: throttle", {}, {SDL_CONTROLLER_BUTTON_A}, {0, 1, 0, false}},
        {"D-pad up: throttle", {}, {SDL_CONTROLLER_BUTTON_DPAD_UP}, {0, 1, 0, false}},
        {"X: reverse", {}, {SDL_CONTROLLER_BUTTON_X}, {0, -1, 0, false}},
        {"D-pad down: reverse", {}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN}, {0, -1, 0, false}},
        {"throttle and reverse: neither", {{kRT, 32767}}, {SDL_CONTROLLER_BUTTON_X}, {0, 0, 0, false}},
        {"left trigger full: brake and Fire1", {{kLT, 32767}}, {}, {0, 0, 1, true}},
        {"left trigger light: some brake", {{kLT, 9830}}, {}, {0, 0, 9830.0f / 32767, false}},
        {"B: brake", {}, {SDL_CONTROLLER_BUTTON_B}, {0, 0, 1, true}},
        {"the right stick steers nothing", {{SDL_CONTROLLER_AXIS_RIGHTX, 30000}}, {}, {0, 0, 0, false}},
        {"throttle, brake and left at once", {{kRT, 32767}, {kLT, 32767}, {kStick, -30000}}, {}, {-1, 1, 1, true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (auto [axis, value] : r.axes) sdl.HandleEvent(Axis(id, axis, value));
        for (auto b : r.held) sdl.HandleEvent(Button(id, b, true));
        EXPECT_EQ(Read(sdl), r.expect);
        // Zero is the rest position for sticks and triggers alike, so one loop undoes any row.
        for (auto [axis, value] : r.axes) sdl.HandleEvent(Axis(id, axis, 0));
        for (auto b : r.held) sdl.HandleEvent(Button(id, b, false));
        EXPECT_EQ(Read(sdl), (Drive{0, 0, 0, false}));
    }
    // A button pressed and let go between two frames counts for one.
    sdl.HandleEvent(Button(id, SDL_CONTROLLER_BUTTON_B, true));
    sdl.HandleEvent(Button(id, SDL_CONTROLLER_BUTTON_B, false));
    // B is already up again; the brake must show in this frame and be gone in the next.
    EXPECT_EQ(Read(sdl).jump, 1.0f);
    EXPECT_EQ(Read(sdl).jump, 0.0f);
}

TEST_F(SdlInputTest, APadForTheMenus) {
    VirtualPad pad;
    if (!pad.ok()) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
    SdlInput sdl(input);
    Pump(sdl);
    const SDL_JoystickID id = pad.id();
    using A = SDL_GameControllerAxis;
    struct Row { const char* what; std::map<A, int> axes; std::initializer_list<SDL_GameControllerButton> held; const char* expect; };
    const A kX = SDL_CONTROLLER_AXIS_LEFTX, kY = SDL_CONTROLLER_AXIS_LEFTY;
    // The stick counts as a direction only beyond its dead zone: 20000 does, 9000 does not. The
    // two axes are judged separately, so a diagonal push holds two directions at once.
    const Row rows[] = {
        {"D-pad up", {}, {SDL_CONTROLLER_BUTTON_DPAD_UP}, "NavUp"},
        {"D-pad down", {}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN}, "NavDown"},
        {"D-pad left", {}, {SDL_CONTROLLER_BUTTON_DPAD_LEFT}, "NavLeft"},
        {"D-pad right", {}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT}, "NavRight"},
        {"stick up (SDL's y runs down)", {{kY, -20000}}, {}, "NavUp"},
        {"stick down", {{kY, 20000}}, {}, "NavDown"},
        {"stick left", {{kX, -20000}}, {}, "NavLeft"},
        {"stick right", {{kX, 32767}}, {}, "NavRight"},
        {"stick a little: inside the dead zone", {{kX, 9000}, {kY, -9000}}, {}, ""},
        {"stick up and left at once", {{kX, -30000}, {kY, -30000}}, {}, "NavUp NavLeft"},
        {"the right stick moves nothing", {{SDL_CONTROLLER_AXIS_RIGHTY, 30000}}, {}, ""},
        {"A", {}, {SDL_CONTROLLER_BUTTON_A}, "Submit"},
        {"B", {}, {SDL_CONTROLLER_BUTTON_B}, "Cancel"},
        {"X reverses, nothing more", {}, {SDL_CONTROLLER_BUTTON_X}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (auto [axis, value] : r.axes) sdl.HandleEvent(Axis(id, axis, value));
        for (auto b : r.held) sdl.HandleEvent(Button(id, b, true));
        EXPECT_EQ(Nav(sdl), r.expect);
        for (auto [axis, value] : r.axes) sdl.HandleEvent(Axis(id, axis, 0));
        for (auto b : r.held) sdl.HandleEvent(Button(id, b, false));
        EXPECT_EQ(Nav(sdl), "");
    }
    // A press shorter than a frame counts once.
    sdl.HandleEvent(Button(id, SDL_CONTROLLER_BUTTON_A, true));
    sdl.HandleEvent(Button(id, SDL_CONTROLLER_BUTTON_A, false));
    EXPECT_EQ(Nav(sdl), "Submit");
    EXPECT_EQ(Nav(sdl), "");
    // Pulled out while held: let go.
    sdl.HandleEvent(Button(id, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true));
    // This press went straight to HandleEvent and SDL knows nothing of it, so no button-up will
    // come from SDL. The removal that Pump delivers after the unplugging has to clear it.
    EXPECT_EQ(Nav(sdl), "NavLeft");
    pad.Unplug();
    Pump(sdl);
    EXPECT_EQ(Nav(sdl), "");
}

// Takes the whole route through SDL instead of a hand-made event: the virtual joystick's axis
// moves, SDL maps it to a controller axis event, and Pump hands that over. It also shows that
// SdlInput has opened the pad, as SDL reports controller axes for opened controllers.
TEST_F(SdlInputTest, APadsRealAxisReachesTheGameThroughSdl) {
    VirtualPad pad;
    if (!pad.ok()) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
    SdlInput sdl(input);
    Pump(sdl);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    // Needed after SetAxis: polling is what makes SDL notice the move and queue it.
    Pump(sdl);
    EXPECT_EQ(Read(sdl).h, -1.0f);
    pad.SetAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    Pump(sdl);
    EXPECT_EQ(Read(sdl).h, 0.0f);
}

TEST_F(SdlInputTest, PadsPluggedInAndOutWhilePlaying) {
    // The counts in this test start from 0, so they hold on a machine with no other pad attached.
    SdlInput sdl(input);
    Pump(sdl);
    EXPECT_EQ(sdl.gamepadCount(), 0);

    // Held by pointer so that it can be destroyed, and thereby unplugged, in the middle of the
    // test.
    auto first = std::make_unique<VirtualPad>();
    if (!first->ok()) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
    // Copied now, because the id is used again for a late event after the pad object is gone.
    const SDL_JoystickID firstId = first->id();
    Pump(sdl);
    ASSERT_EQ(sdl.gamepadCount(), 1);
    sdl.HandleEvent(Axis(firstId, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    EXPECT_EQ(Read(sdl).v, 1.0f);

    // A second pad: both count.
    VirtualPad second;
    Pump(sdl);
    ASSERT_EQ(sdl.gamepadCount(), 2);
    sdl.HandleEvent(Axis(second.id(), SDL_CONTROLLER_AXIS_LEFTX, -32768));
    // Contributions of different pads meet in one reading: the throttle comes from the first, the
    // steering from the second.
    EXPECT_EQ(Read(sdl), (Drive{-1, 1, 0, false}));

    // The first pulled out with its trigger held: its throttle goes with it.
    first.reset();
    Pump(sdl);
    EXPECT_EQ(sdl.gamepadCount(), 1);
    // The second pad's stick is untouched by the removal and still steers, so state must be kept
    // per pad.
    EXPECT_EQ(Read(sdl), (Drive{-1, 0, 0, false}));
    // Late events for the pad that is gone change nothing.
    sdl.HandleEvent(Axis(firstId, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767));
    EXPECT_EQ(Read(sdl).v, 0.0f);

    second.Unplug();
    Pump(sdl);
    EXPECT_EQ(sdl.gamepadCount(), 0);
    // The stick was not centred before the unplugging; its -1 has to go with the pad.
    EXPECT_EQ(Read(sdl), (Drive{0, 0, 0, false}));

    // Plugged in again: picked up again.
    VirtualPad third;
    // SDL gives a newly attached pad a new instance id, so it must be accepted although neither
    // earlier id returns.
    Pump(sdl);
    EXPECT_EQ(sdl.gamepadCount(), 1);
}

TEST_F(SdlInputTest, APadPluggedInBeforeStartCountsOnce) {
    VirtualPad pad;
    if (!pad.ok()) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
    // Built after the pad, whose "added" event is still waiting in SDL's queue. The same device is
    // thus announced twice, once by what the constructor finds and once by the event, and has to
    // be recognised by its id.
    SdlInput sdl(input);
    EXPECT_EQ(sdl.gamepadCount(), 1);  // found at construction
    Pump(sdl);                          // and SDL's own "added" for it is not a second pad
    EXPECT_EQ(sdl.gamepadCount(), 1);
}

TEST_F(SdlInputTest, TiltSteeringFromTheStickOrAMotionSensor) {
    VirtualPad pad;
    if (!pad.ok()) GTEST_SKIP() << "SDL has no virtual joysticks here: " << SDL_GetError();
    SdlInput sdl(input);
    Pump(sdl);
    const SDL_JoystickID id = pad.id();
    // Sine and cosine of 30 degrees, the roll used for the sensor step below.
    const float g = SDL_STANDARD_GRAVITY, s30 = 0.5f, c30 = std::sqrt(3.0f) / 2;
    const Vector3 flat{0, 0, -1};

    // Makes a step that moves the stick. The value is captured by copy, because the step runs long
    // after this call has returned; the SdlInput is captured by reference and outlives the steps.
    auto stick = [&](int value) {
        return [&sdl, id, value] { sdl.HandleEvent(Axis(id, SDL_CONTROLLER_AXIS_LEFTX, value)); };
    };
    struct Step { const char* what; std::function<void()> act; bool tilt; float x; };
    // The steps form a chain. The stick stays at 19660 while the mode changes, so the second step
    // reads about 0.6 without a new event. 1600 is under 5 percent and counts as centred, which
    // lets the sensor through next: a push of -0.5 g along x becomes a tilt of +0.5. In the last
    // step the stick is still fully left, yet the tilt must be gone.
    const Step steps[] = {
        {"buttons mode: the stick does not tilt", stick(19660), false, 0},
        {"tilt mode: the stick's x in proportion", [&] { sdl.SetTiltSteering(true); }, true, 19660.0f / 32767},
        {"full left", stick(-32768), true, -1},
        {"inside the small dead zone: no tilt", stick(1600), true, 0},
        // SDL reports the push against gravity in m/s²: pad rolled 30° to the right.
        {"a motion sensor rolled right", [&] { sdl.HandleEvent(Accelerometer(id, -s30 * g, c30 * g, 0)); }, true, s30},
        {"the stick overrides the sensor", stick(-32768), true, -1},
        {"back to buttons: no tilt", [&] { sdl.SetTiltSteering(false); }, false, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        sdl.BeginFrame();
        EXPECT_EQ(sdl.tiltSteering(), s.tilt);
        // An x of 0 means lying flat, so the whole vector is compared exactly; for a tilted pad
        // only x is checked, within a tolerance.
        if (s.x == 0) {
            EXPECT_EQ(input.acceleration(), flat);
        } else {
            EXPECT_NEAR(input.acceleration().x, s.x, 1e-4f);
        }
    }
    // Whatever the mode, the stick also steers the button way (the online car has no tilt).
    sdl.HandleEvent(Axis(id, SDL_CONTROLLER_AXIS_LEFTX, 30000));
    sdl.SetTiltSteering(true);
    // Tilt mode must not take the stick away from the horizontal axis: 30000 is past the dead zone
    // and gives a full 1.
    EXPECT_EQ(Read(sdl).h, 1.0f);
    EXPECT_EQ(sdl.motionSensorCount(), 0);  // SDL's virtual pads have none to switch on
}

TEST_F(SdlInputTest, FingersAndTheMouseOnTheOnScreenButtons) {
    // Declared before the SdlInput, which is given a pointer to it, so that it is destroyed after
    // it.
    OnScreenButtons buttons(input);
    buttons.Add(axes::kHorizontal, -1, {20, 380, 80, 80});
    buttons.Add(axes::kHorizontal, 1, {120, 380, 80, 80});
    buttons.Add(axes::kVertical, 1, {700, 380, 80, 80});
    SdlInput sdl(input);
    sdl.AttachOnScreenButtons(&buttons);
    // Turns a finger's fractions into pixels: 0.925 * 800 = 740 and 0.875 * 480 = 420, inside the
    // throttle at 700 to 780 by 380 to 460. The mouse steps below are in pixels already.
    sdl.SetWindowSize(800, 480);

    struct Step { const char* what; std::vector<SDL_Event> events; float h, v; };
    // The steps run on from each other, fingers included. A touch and its mouse double must not
    // both count, so the made-up one is dropped whichever way round it is. After the window grows
    // to 1600 x 960, 0.925 and 0.875 land at 1480, 840, outside the buttons, which keep their
    // pixel rectangles; 0.4625 and 0.4375 land at 740, 420 again.
    const Step steps[] = {
        {"finger on the throttle (SDL gives 0..1)", {Finger(SDL_FINGERDOWN, 1, 0.925f, 0.875f)}, 0, 1},
        {"a second finger on left", {Finger(SDL_FINGERDOWN, 2, 0.075f, 0.875f)}, -1, 1},
        {"it slides onto right", {Finger(SDL_FINGERMOTION, 2, 0.2f, 0.875f)}, 1, 1},
        {"both lifted", {Finger(SDL_FINGERUP, 1, 0.925f, 0.875f), Finger(SDL_FINGERUP, 2, 0.2f, 0.875f)}, 0, 0},
        {"mouse down on left", {Mouse(SDL_MOUSEBUTTONDOWN, 60, 420)}, -1, 0},
        {"dragged onto right", {Mouse(SDL_MOUSEMOTION, 160, 420)}, 1, 0},
        {"released", {Mouse(SDL_MOUSEBUTTONUP, 160, 420)}, 0, 0},
        {"a hovering mouse presses nothing", {Mouse(SDL_MOUSEMOTION, 740, 420)}, 0, 0},
        {"a touch SDL also reports as the mouse counts as the finger only",
         {Mouse(SDL_MOUSEBUTTONDOWN, 60, 420, SDL_TOUCH_MOUSEID)}, 0, 0},
        {"the mouse that SDL also reports as a finger counts as the mouse only",
         {Finger(SDL_FINGERDOWN, 3, 0.925f, 0.875f, SDL_MOUSE_TOUCHID)}, 0, 0},
        {"the window grows: the same spot is now elsewhere",
         {Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1600, 960), Finger(SDL_FINGERDOWN, 4, 0.925f, 0.875f)}, 0, 0},
        {"and the throttle is where its pixels are", {Finger(SDL_FINGERDOWN, 5, 0.4625f, 0.4375f)}, 0, 1},
        {"focus lost: every finger let go", {Window(SDL_WINDOWEVENT_FOCUS_LOST)}, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (const auto& e : s.events) sdl.HandleEvent(e);
        // The test doesn't call Apply on the buttons itself: once attached, they are applied as
        // part of BeginFrame.
        Drive d = Read(sdl);
        EXPECT_EQ(d.h, s.h);
        EXPECT_EQ(d.v, s.v);
    }
}

}  // namespace
}  // namespace torvex
