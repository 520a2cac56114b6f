#pragma once
// Keyboard, gamepads, mouse and touch, read through SDL and written into the virtual input.
// Only the app links this (torvex_input_sdl); the game sees VirtualInput alone.
//
// Keyboard (physical keys, whatever the layout):
//   Left / A, Right / D   "Horizontal" -1 / +1 (both: 0)
//   Up / W, Down / S      "Vertical" +1 throttle / -1 reverse (both: 0)
//   Space                 "Jump" 1 (brake)
//   Left Ctrl             button "Fire1"
//   Q / E                 tilt left / right: acceleration.x -keyTilt / +keyTilt while held
//   the arrows            also "NavUp", "NavDown", "NavLeft", "NavRight" (through menus)
//   Tab / Shift+Tab       "NavNext" / "NavPrevious"
//   Enter, keypad Enter   "Submit" (not with Alt: Alt+Enter is the window's fullscreen)
//   Escape                "Cancel", and "Pause": the race pauses on it when no menu is up,
//                         and the pause menu's way back resumes on it (it acts once)
//   P                     "Pause"
//   Left Shift, F         "DRS"
//   R                     "Reset" (the car back onto the racing line)
//   C                     "Camera" (the next race camera)
//   F, Space              also the keys "F" and "Space" (keys::), for the test controllers
// Gamepad (SDL game controller layout; Xbox names, other pads by position):
//   right trigger, A      throttle ("Vertical", the trigger in proportion)
//   left trigger, B       brake ("Jump", in proportion) and "Fire1"
//   X, D-pad down         reverse ("Vertical" -1); D-pad up throttles too
//   left stick x, D-pad   "Horizontal": -1, 0 or +1 past the dead zone. The car steers by
//                         whole steps on exactly ±1 and holds the wheel for anything in
//                         between, so the stick is never passed on part-way.
//   with tilt steering:   the stick's x, past a small dead zone, is acceleration.x in
//                         proportion; left centred, a pad's motion sensor (where it has one)
//                         gives the tilt instead.
//   D-pad, left stick     also "NavUp" ... "NavRight", the stick past its dead zone
//   A / B                 also "Submit" / "Cancel"
//   Start                 "Pause"
//   left shoulder (LB)    "DRS"
//   Y                     "Reset"
//   right shoulder (RB)   "Camera"
//   LB / LT or B          also the keys "F" / "Space", as the keyboard's DRS and brake keys
//   with tilt steering and neither stick nor pad sensor: the device's own accelerometer
//                         (a phone's), where it has one.
// Pads plugged in or pulled out while playing are picked up or dropped at once; a dropped
// pad's inputs read 0 from the next frame.
//
// Mouse and touch drive the on-screen buttons given to AttachOnScreenButtons().
//
// Each frame it also tells the virtual input what there is to tilt-steer with (tiltSensor()).
//
// Use: SDL_Init(SDL_INIT_GAMECONTROLLER | ...) first (the sensor subsystem is started here
// when it is not yet); HandleEvent() for every event the window's loop polls; BeginFrame()
// once per frame after that, before the game's frame (a FramePhase::Input hook does it).

#include <memory>

#include "platform/input/on_screen_buttons.h"
#include "platform/input/virtual_input.h"

union SDL_Event;

namespace torvex {

struct SdlInputSettings {
    float stickDeadZone = 0.5f;   ///< (fraction of full travel) the stick steers from here
    float tiltDeadZone = 0.1f;    ///< (fraction of full travel) tilt by stick starts here
    float triggerDeadZone = 0.05f;  ///< (fraction of full travel) resting triggers read 0
    float keyTilt = 1.0f;         ///< (g) acceleration.x while Q or E is held
};

class SdlInput {
public:
    /// Opens the pads already plugged in (SDL reports them again as added; they count once).
    explicit SdlInput(VirtualInput& input = Input(), SdlInputSettings settings = {});
    /// Closes the pads and releases everything it set.
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    void HandleEvent(const SDL_Event& event);
    /// Writes this frame's keyboard, pad and on-screen state into the virtual input. A key or
    /// pad button pressed and let go since the last call counts as held for this one.
    void BeginFrame();

    /// Steering by tilt (the "Controls" preference): the stick and motion sensors feed
    /// acceleration.x. Off: acceleration is left to Q/E and other sources.
    void SetTiltSteering(bool tilt);
    bool tiltSteering() const;

    /// Mouse and touch presses go to `buttons` (not owned; null detaches). BeginFrame()
    /// then applies them too.
    void AttachOnScreenButtons(OnScreenButtons* buttons);
    /// (window pixels) to place touches, which SDL reports in 0..1; window resize events
    /// keep it up to date.
    void SetWindowSize(int width, int height);
    /// The size pointers are placed in: where on-screen buttons' rectangles must be laid out.
    int windowWidth() const;
    int windowHeight() const;

    /// Keys, pad buttons and pointers all let go (the window lost focus).
    void ReleaseAll();

    int gamepadCount() const;
    /// Pads with a motion sensor switched on (tilt steering on and the pad has one).
    int motionSensorCount() const;
    /// The device's own accelerometer is open (tilt steering on and the machine has one).
    bool deviceAccelerometerOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace torvex
