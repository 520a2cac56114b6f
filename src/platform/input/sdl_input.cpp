/*
 * Collects SDL events into key, gamepad, sensor and pointer state, and once a frame turns that
 * state into axes, buttons, keys and acceleration, each written under its own input source.
 * HandleEvent does the collecting and BeginFrame the writing. Presses are also latched as taps,
 * which the frame step clears, so a press and release between two frames still reads as held for
 * one frame. Pointers go straight to the attached OnScreenButtons, which are applied last. The
 * VirtualInput must outlive this object, since the destructor writes neutral values to it.
 */
#include "platform/input/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/log.h"

namespace torvex {
namespace {

// Fingers are numbered from 1 upward, so none of them shares the mouse's number.
constexpr int64_t kMousePointer = 0;

// The raw range is lopsided: -32768 / 32767 is just below -1, and the clamp brings it back to -1.
float AxisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

// A gravity vector of unit length tilted `x` to the right of a device lying flat.
Vector3 TiltedBy(float x) { return {x, 0, -std::sqrt(std::max(0.0f, 1 - x * x))}; }

}  // namespace

struct SdlInput::Impl {
    // Copying a Pad copies only the controller pointer and nothing here closes it; Close and
    // ~SdlInput do that.
    struct Pad {
        SDL_GameController* controller = nullptr;
        // SDL's instance id stays the same while the pad is connected, and later events name the
        // pad by it; a device index can shift.
        SDL_JoystickID id = -1;
        std::array<float, SDL_CONTROLLER_AXIS_MAX> axes{};  // sticks -1..1, triggers 0..1
        // `down` follows the button, while `tapped` stays set after a release until Gamepads has
        // read it.
        std::bitset<SDL_CONTROLLER_BUTTON_MAX> down, tapped;
        bool hasAccelerometer = false;
        bool sensorOn = false;
        bool sensorRead = false;  // a reading came while tilt steering was on
        Vector3 accelerometer;    // (m/s²) SDL's pad axes: x right, y up, z toward the player

        bool Held(SDL_GameControllerButton b) const { return down[b] || tapped[b]; }
    };

    VirtualInput* input;
    SdlInputSettings settings;
    bool tilt = false;
    bool sensorsStarted = false;  // the sensor subsystem is ours to stop
    SDL_Sensor* device = nullptr;  // the machine's accelerometer, open while tilt is on
    SDL_SensorID deviceId = -1;
    bool deviceRead = false;
    Vector3 deviceAccelerometer;  // (m/s²) as SDL reports it
    std::bitset<SDL_NUM_SCANCODES> keys, keyTaps;
    // Read at the key's press, so a quick Shift+Tab or Alt+Enter still counts as one.
    bool tabBack = false, enterAlt = false;
    // The order matters for tilt: the first pad that offers one wins.
    std::vector<Pad> pads;  // in the order they were plugged in
    OnScreenButtons* buttons = nullptr;
    // Used to place a finger when SDL cannot find the window its event names.
    int width = 0, height = 0;  // (window pixels)
    // An entry lasts from finger down to finger up. The touch device is part of the key, so equal
    // finger ids on two devices stay apart.
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int64_t> fingers;
    int64_t nextPointer = kMousePointer + 1;
    bool mouseDown = false;

    // The pointer leads into `pads`, so it must not be kept across Open or Close, which may move
    // the elements.
    Pad* Find(SDL_JoystickID id) {
        for (auto& p : pads)
            if (p.id == id) return &p;
        return nullptr;
    }

    // Brings the pad's sensor in line with `tilt`, calling SDL only when something has to change.
    void SetSensor(Pad& p) {
        bool want = tilt && p.hasAccelerometer;
        if (want != p.sensorOn) {
            int failed =
                SDL_GameControllerSetSensorEnabled(p.controller, SDL_SENSOR_ACCEL, want ? SDL_TRUE : SDL_FALSE);
            // A failed switch-on leaves this false, so the next call tries again; a switch-off
            // counts as done whatever SDL answers.
            p.sensorOn = want && failed == 0;
        }
        if (!tilt) p.sensorRead = false;  // an old reading must not steer when tilt comes back
    }

    /// The index of the machine's first accelerometer, or -1.
    static int DeviceAccelerometer() {
        if (!SDL_WasInit(SDL_INIT_SENSOR)) return -1;
        // The index is looked up afresh on each call; only the instance id of an opened sensor is
        // kept.
        for (int i = 0; i < SDL_NumSensors(); ++i)
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) return i;
        return -1;
    }

    // Opens the sensor when tilt is on and none is open, and closes it when tilt is off; repeating
    // a call in the same state changes nothing. If opening fails, `device` stays null and the next
    // call tries again.
    void SetDeviceSensor() {
        if (tilt && !device) {
            if (int index = DeviceAccelerometer(); index >= 0 && (device = SDL_SensorOpen(index)))
                deviceId = SDL_SensorGetInstanceID(device);
        } else if (!tilt && device) {
            SDL_SensorClose(device);
            device = nullptr;
            deviceId = -1;
        }
        // A reading from before the switch-off must not steer when tilt is turned on again.
        if (!tilt) deviceRead = false;
    }

    void Open(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) return;
        // SDL also announces pads that were present at start-up, which the constructor may have
        // opened already. Without this check such a pad would be listed twice and steer twice.
        if (Find(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;  // already ours
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (!controller) {
            Log::Write(std::string("Input: a gamepad could not be opened: ") + SDL_GetError());
            return;
        }
        Pad p;
        p.controller = controller;
        p.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        // What is held already counts: a trigger pressed while plugging in sends no event.
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
            auto axis = static_cast<SDL_GameControllerAxis>(a);
            p.axes[static_cast<size_t>(a)] = AxisValue(SDL_GameControllerGetAxis(controller, axis));
        }
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
            auto button = static_cast<SDL_GameControllerButton>(b);
            p.down[static_cast<size_t>(b)] = SDL_GameControllerGetButton(controller, button) != 0;
        }
        p.hasAccelerometer = SDL_GameControllerHasSensor(controller, SDL_SENSOR_ACCEL) == SDL_TRUE;
        const char* name = SDL_GameControllerName(controller);
        Log::Write(std::string("Input: gamepad connected: ") + (name ? name : "unnamed"));
        pads.push_back(p);
        // Works on the stored copy, since a sensorOn set on the local `p` after the push would be
        // lost. This also starts the sensor of a pad plugged in while tilt is on.
        SetSensor(pads.back());
    }

    // Erasing the pad drops whatever it held, so the next Gamepads call stops counting it without
    // any release events. An id that was never opened is ignored.
    void Close(SDL_JoystickID id) {
        auto it = std::find_if(pads.begin(), pads.end(), [id](const Pad& p) { return p.id == id; });
        if (it == pads.end()) return;
        SDL_GameControllerClose(it->controller);
        pads.erase(it);
        Log::Write("Input: gamepad disconnected");
    }

    // Callers pass only finger and mouse types, so the last branch means a finger or the mouse
    // button going up.
    void Pointer(Uint32 type, int64_t pointer, float x, float y) {
        if (!buttons) return;
        if (type == SDL_FINGERDOWN || type == SDL_MOUSEBUTTONDOWN) buttons->PointerDown(pointer, x, y);
        else if (type == SDL_FINGERMOTION || type == SDL_MOUSEMOTION) buttons->PointerMove(pointer, x, y);
        else buttons->PointerUp(pointer);
    }

    void Finger(const SDL_TouchFingerEvent& f) {
        if (f.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse as a finger: already seen as the mouse
        if (f.type == SDL_FINGERDOWN && input) input->NoteTouchScreen();
        auto key = std::make_pair(f.touchId, f.fingerId);
        auto it = fingers.find(key);
        // A new press gets a fresh number, and numbers are not reused while this object lives.
        if (f.type == SDL_FINGERDOWN && it == fingers.end()) it = fingers.emplace(key, nextPointer++).first;
        // Motion or lifting of a finger whose press is not on record, for example after Release
        // cleared the map, is dropped.
        if (it == fingers.end()) return;
        int w = width, h = height;
        if (SDL_Window* window = SDL_GetWindowFromID(f.windowID)) SDL_GetWindowSize(window, &w, &h);
        // SDL gives finger positions as fractions of the window: in a 1280 x 720 window, (0.25,
        // 0.5) becomes pixel (320, 360).
        Pointer(f.type, it->second, f.x * static_cast<float>(w), f.y * static_cast<float>(h));
        // Erased only now, because the line above still needs the pointer number.
        if (f.type == SDL_FINGERUP) fingers.erase(it);
    }

    // Lets go of everything, for when the matching release events may never arrive. A finger still
    // down is ignored until it is pressed again, and a stick held still reads 0 until it next
    // moves. Tilt and the sensor readings are left alone.
    void Release() {
        keys.reset();
        keyTaps.reset();
        tabBack = enterAlt = false;
        for (auto& p : pads) {
            p.axes.fill(0);
            p.down.reset();
            p.tapped.reset();
        }
        if (buttons) buttons->ReleaseAll();
        fingers.clear();
        mouseDown = false;
    }

    // Writes every keyboard axis and button on each call, zeros included, so calling it with no
    // keys held is how the destructor lets go of them.
    void Keyboard() {
        // True while either key is down or was tapped since the last call. The default second key
        // means there is none, and is skipped.
        auto held = [this](SDL_Scancode a, SDL_Scancode b = SDL_SCANCODE_UNKNOWN) {
            return keys[a] || keyTaps[a] || (b != SDL_SCANCODE_UNKNOWN && (keys[b] || keyTaps[b]));
        };
        // Opposite keys cancel out: left alone gives 0 - 1 = -1, both together give 1 - 1 = 0.
        auto pair = [](bool minus, bool plus) { return static_cast<float>(plus) - static_cast<float>(minus); };
        float steer = pair(held(SDL_SCANCODE_LEFT, SDL_SCANCODE_A), held(SDL_SCANCODE_RIGHT, SDL_SCANCODE_D));
        float drive = pair(held(SDL_SCANCODE_DOWN, SDL_SCANCODE_S), held(SDL_SCANCODE_UP, SDL_SCANCODE_W));
        // Q leans left and E right by keyTilt. Were keyTilt 0.6, E would give the gravity vector
        // (0.6, 0, -0.8).
        float tiltKeys = pair(held(SDL_SCANCODE_Q), held(SDL_SCANCODE_E));
        input->SetAxis(axes::kHorizontal, steer, InputSource::Keyboard);
        input->SetAxis(axes::kVertical, drive, InputSource::Keyboard);
        input->SetAxis(axes::kJump, held(SDL_SCANCODE_SPACE) ? 1.0f : 0.0f, InputSource::Keyboard);
        input->SetButton(buttons::kFire1, held(SDL_SCANCODE_LCTRL), InputSource::Keyboard);
        // Navigation listens to the arrow keys only, although W, A, S and D drive and steer like
        // them.
        input->SetButton(buttons::kNavUp, held(SDL_SCANCODE_UP), InputSource::Keyboard);
        input->SetButton(buttons::kNavDown, held(SDL_SCANCODE_DOWN), InputSource::Keyboard);
        input->SetButton(buttons::kNavLeft, held(SDL_SCANCODE_LEFT), InputSource::Keyboard);
        input->SetButton(buttons::kNavRight, held(SDL_SCANCODE_RIGHT), InputSource::Keyboard);
        // The direction was fixed when Tab went down, so letting go of Shift while Tab is held
        // does not turn it round.
        input->SetButton(buttons::kNavNext, held(SDL_SCANCODE_TAB) && !tabBack, InputSource::Keyboard);
        input->SetButton(buttons::kNavPrevious, held(SDL_SCANCODE_TAB) && tabBack, InputSource::Keyboard);
        input->SetButton(buttons::kSubmit, held(SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER) && !enterAlt,
                         InputSource::Keyboard);
        input->SetButton(buttons::kCancel, held(SDL_SCANCODE_ESCAPE), InputSource::Keyboard);
        // Escape raises both cancel and pause in the same frame.
        input->SetButton(buttons::kPause, held(SDL_SCANCODE_ESCAPE, SDL_SCANCODE_P), InputSource::Keyboard);
        input->SetButton(buttons::kDrs, held(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F), InputSource::Keyboard);
        input->SetButton(buttons::kReset, held(SDL_SCANCODE_R), InputSource::Keyboard);
        input->SetButton(buttons::kCamera, held(SDL_SCANCODE_C), InputSource::Keyboard);
        // F and Space are also reported as plain keys, beside the DRS button and the jump axis
        // above. Left Shift sets DRS without the F key.
        input->SetKey(keys::kF, held(SDL_SCANCODE_F), InputSource::Keyboard);
        input->SetKey(keys::kSpace, held(SDL_SCANCODE_SPACE), InputSource::Keyboard);
        // Only while held, so a pad's motion sensor shows through otherwise.
        if (tiltKeys != 0) input->SetAcceleration(TiltedBy(tiltKeys * settings.keyTilt), InputSource::Keyboard);
        else input->ClearAcceleration(InputSource::Keyboard);
        // Cleared only after the last read, so every output of this frame saw the same taps.
        keyTaps.reset();
    }

    // Merges all pads into one gamepad source: buttons are or-ed, throttle and brake take the
    // largest value, and steering adds up. With no pads it writes neutral values, which the
    // destructor relies on.
    void Gamepads() {
        int steer = 0;
        float throttle = 0, brake = 0, reverse = 0;
        bool up = false, down = false, left = false, right = false, submit = false, cancel = false;
        bool pause = false, drs = false, reset = false, camera = false;
        bool stickTilt = false, sensorTilt = false;
        Vector3 tiltBy, sensed;
        // Cuts off without rescaling: with a dead zone of 0.1, a trigger at 0.09 gives 0 and one
        // at 0.1 gives 0.1.
        auto trigger = [this](float v) { return v < settings.triggerDeadZone ? 0.0f : v; };
        for (auto& p : pads) {
            const float x = p.axes[SDL_CONTROLLER_AXIS_LEFTX];
            // A stick past the dead zone counts as one whole step. Stick and D-pad both right make
            // 2, which is cut to 1 below; one pad left and another right make 0.
            steer += (x >= settings.stickDeadZone) - (x <= -settings.stickDeadZone);
            steer += p.Held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) - p.Held(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            bool throttleButton = p.Held(SDL_CONTROLLER_BUTTON_A) || p.Held(SDL_CONTROLLER_BUTTON_DPAD_UP);
            // A button counts as full throttle and so outweighs a half-pulled trigger.
            throttle = std::max(
                {throttle, trigger(p.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]), throttleButton ? 1.0f : 0.0f});
            brake = std::max({brake, trigger(p.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]),
                              p.Held(SDL_CONTROLLER_BUTTON_B) ? 1.0f : 0.0f});
            if (p.Held(SDL_CONTROLLER_BUTTON_X) || p.Held(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) reverse = 1;
            const float y = p.axes[SDL_CONTROLLER_AXIS_LEFTY];  // SDL's y runs down
            up |= p.Held(SDL_CONTROLLER_BUTTON_DPAD_UP) || y <= -settings.stickDeadZone;
            down |= p.Held(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y >= settings.stickDeadZone;
            left |= p.Held(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x <= -settings.stickDeadZone;
            right |= p.Held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x >= settings.stickDeadZone;
            // A feeds both throttle and submit, and B both brake and cancel.
            submit |= p.Held(SDL_CONTROLLER_BUTTON_A);
            cancel |= p.Held(SDL_CONTROLLER_BUTTON_B);
            pause |= p.Held(SDL_CONTROLLER_BUTTON_START);
            drs |= p.Held(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
            reset |= p.Held(SDL_CONTROLLER_BUTTON_Y);
            camera |= p.Held(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
            // The first pad with its stick past tiltDeadZone sets the tilt. Unlike steering, it
            // keeps the stick's exact position, so 0.3 leans half as far sideways as 0.6.
            if (tilt && !stickTilt && std::abs(x) >= settings.tiltDeadZone) {
                stickTilt = true;
                tiltBy = TiltedBy(x);
            }
            // Used only once a reading has come, so a sensor just switched on does not report zero
            // gravity. A reading of 9.80665 on an axis becomes -1 on it.
            if (tilt && !sensorTilt && p.sensorRead) {
                sensorTilt = true;
                // SDL reports the push against gravity; the game wants gravity itself, in g.
                sensed = p.accelerometer * (-1.0f / SDL_STANDARD_GRAVITY);
            }
            // Cleared at the end of the pad's turn, after all its buttons have been read.
            p.tapped.reset();
        }
        // Whole steps only (see the header): several pads pushing one way still read 1.
        input->SetAxis(axes::kHorizontal, static_cast<float>((steer > 0) - (steer < 0)), InputSource::Gamepad);
        // A throttle of 0.4 with reverse held gives 0.4 - 1 = -0.6. The left trigger plays no part
        // here; it goes to the jump axis.
        input->SetAxis(axes::kVertical, std::clamp(throttle - reverse, -1.0f, 1.0f), InputSource::Gamepad);
        input->SetAxis(axes::kJump, brake, InputSource::Gamepad);
        // The axis above keeps the trigger's exact value, while the button needs at least half: at
        // 0.4 the axis reads 0.4 and the button is off.
        input->SetButton(buttons::kFire1, brake >= 0.5f, InputSource::Gamepad);
        input->SetButton(buttons::kNavUp, up, InputSource::Gamepad);
        input->SetButton(buttons::kNavDown, down, InputSource::Gamepad);
        input->SetButton(buttons::kNavLeft, left, InputSource::Gamepad);
        input->SetButton(buttons::kNavRight, right, InputSource::Gamepad);
        input->SetButton(buttons::kSubmit, submit, InputSource::Gamepad);
        input->SetButton(buttons::kCancel, cancel, InputSource::Gamepad);
        input->SetButton(buttons::kPause, pause, InputSource::Gamepad);
        input->SetButton(buttons::kDrs, drs, InputSource::Gamepad);
        input->SetButton(buttons::kReset, reset, InputSource::Gamepad);
        input->SetButton(buttons::kCamera, camera, InputSource::Gamepad);
        // The buttons that do what F (DRS) and Space (brake) do on the keyboard.
        input->SetKey(keys::kF, drs, InputSource::Gamepad);
        input->SetKey(keys::kSpace, brake >= 0.5f, InputSource::Gamepad);
        // A tilted stick wins over a motion sensor, even one on another pad. With neither, the
        // value is cleared, not set to level, so that another source can show through.
        if (stickTilt) input->SetAcceleration(tiltBy, InputSource::Gamepad);
        else if (sensorTilt) input->SetAcceleration(sensed, InputSource::Gamepad);
        else input->ClearAcceleration(InputSource::Gamepad);
    }

    /// The machine's accelerometer, heard only when no pad gives the tilt; and what there is
    /// to tilt with.
    void Sensors() {
        // SDL reports the push against gravity, as for a pad's sensor.
        if (tilt && deviceRead)
            input->SetAcceleration(deviceAccelerometer * (-1.0f / SDL_STANDARD_GRAVITY), InputSource::Device);
        else
            input->ClearAcceleration(InputSource::Device);
        // Looks at what the pads have, not at what is switched on, so the answer is the same with
        // tilt steering off. A pad's sensor is named before the machine's own.
        const bool padSensor = std::any_of(pads.begin(), pads.end(), [](const Pad& p) { return p.hasAccelerometer; });
        input->SetTiltSensor(padSensor ? TiltSensor::Gamepad
                             : DeviceAccelerometer() >= 0 ? TiltSensor::Device
                                                         : TiltSensor::None);
    }
};

// Does not start SDL's controller subsystem, so that must be running for pads to be found. The
// sensor subsystem is started only if it is not yet running, and sensorsStarted records that the
// destructor has to stop it.
SdlInput::SdlInput(VirtualInput& input, SdlInputSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->input = &input;
    impl_->settings = settings;
    // A phone's accelerometer is a sensor of its own, not a pad's.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) && !SDL_WasInit(SDL_INIT_SENSOR))
        impl_->sensorsStarted = SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) impl_->Open(i);
}

// Neutral values are written step by step as each source is emptied, so nothing held at this
// moment stays pressed in the VirtualInput.
SdlInput::~SdlInput() {
    impl_->Release();
    // Detached only after Release has lifted the buttons' pointers.
    impl_->buttons = nullptr;
    impl_->Keyboard();
    // SDL may have been shut down before this object. That closes its controllers, so the pointers
    // are then just dropped.
    const bool sdlUp = SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0;
    for (auto& p : impl_->pads)
        if (sdlUp) SDL_GameControllerClose(p.controller);
    impl_->pads.clear();
    // Runs after the pads are gone, so it finds nothing held and clears the gamepad's
    // acceleration.
    impl_->Gamepads();
    // Must come before the next two calls: with tilt off, SetDeviceSensor closes the sensor and
    // Sensors clears its acceleration.
    impl_->tilt = false;
    if (SDL_WasInit(SDL_INIT_SENSOR)) impl_->SetDeviceSensor();
    impl_->deviceRead = false;
    impl_->Sensors();
    // Comes last, because closing the sensor above needs the subsystem still running.
    if (impl_->sensorsStarted && SDL_WasInit(SDL_INIT_SENSOR)) SDL_QuitSubSystem(SDL_INIT_SENSOR);
}

// Mostly records state; axes and buttons reach the VirtualInput at the next BeginFrame.
void SdlInput::HandleEvent(const SDL_Event& e) {
    Impl& m = *impl_;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Keeps the scancode within the bitsets, whose operator[] does not check its index.
            if (e.key.keysym.scancode < 0 || e.key.keysym.scancode >= SDL_NUM_SCANCODES) break;
            m.keys[e.key.keysym.scancode] = e.type == SDL_KEYDOWN;
            if (e.type == SDL_KEYDOWN) m.keyTaps.set(e.key.keysym.scancode);
            // Key repeats are left out, so pressing Shift while Tab is already held does not
            // change its direction.
            if (e.type == SDL_KEYDOWN && !e.key.repeat) {
                // Either sign of Shift is enough: the modifier state sent with the event or the
                // key presses recorded here.
                const bool shift = (e.key.keysym.mod & KMOD_SHIFT) || m.keys[SDL_SCANCODE_LSHIFT] ||
                                   m.keys[SDL_SCANCODE_RSHIFT];
                const bool alt =
                    (e.key.keysym.mod & KMOD_ALT) || m.keys[SDL_SCANCODE_LALT] || m.keys[SDL_SCANCODE_RALT];
                const SDL_Scancode k = e.key.keysym.scancode;
                if (k == SDL_SCANCODE_TAB) m.tabBack = shift;
                if (k == SDL_SCANCODE_RETURN || k == SDL_SCANCODE_KP_ENTER) m.enterAlt = alt;
            }
            break;
        case SDL_CONTROLLERDEVICEADDED: m.Open(e.cdevice.which); break;      // a device index
        case SDL_CONTROLLERDEVICEREMOVED: m.Close(e.cdevice.which); break;   // an instance id
        case SDL_CONTROLLERAXISMOTION:
            // Events of pads that were not opened are dropped, and the range check keeps the index
            // inside the array.
            if (auto* p = m.Find(e.caxis.which); p && e.caxis.axis < SDL_CONTROLLER_AXIS_MAX)
                p->axes[e.caxis.axis] = AxisValue(e.caxis.value);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (auto* p = m.Find(e.cbutton.which); p && e.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) {
                bool down = e.cbutton.state == SDL_PRESSED;
                p->down[e.cbutton.button] = down;
                // Only a press sets the tap; the release leaves it for Gamepads to read and clear.
                if (down) p->tapped[e.cbutton.button] = true;
            }
            break;
        case SDL_CONTROLLERSENSORUPDATE:
            // Updates may still be queued when tilt is switched off; storing one would bring back
            // the stale reading that SetSensor cleared.
            if (auto* p = m.Find(e.csensor.which); p && m.tilt && e.csensor.sensor == SDL_SENSOR_ACCEL) {
                p->accelerometer = {e.csensor.data[0], e.csensor.data[1], e.csensor.data[2]};
                p->sensorRead = true;
            }
            break;
        case SDL_SENSORUPDATE:
            // Other sensors may report too, so only the one opened here is heard.
            if (m.device && m.tilt && e.sensor.which == m.deviceId) {
                m.deviceAccelerometer = {e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]};
                m.deviceRead = true;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // A touch that SDL also reports as the mouse is handled as the finger.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            m.mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
            m.Pointer(e.type, kMousePointer, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            break;
        case SDL_MOUSEMOTION:
            // Motion matters only during a press that began with the left button.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !m.mouseDown) break;
            m.Pointer(e.type, kMousePointer, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: m.Finger(e.tfinger); break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) m.Release();
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SetWindowSize(e.window.data1, e.window.data2);
            break;
        default: break;
    }
}

// Call once a frame, after that frame's events and before the game reads input. It uses up the
// taps, so a second call would read a quick press as already released.
void SdlInput::BeginFrame() {
    impl_->Keyboard();
    impl_->Gamepads();
    impl_->Sensors();
    if (impl_->buttons) impl_->buttons->Apply();
}

// Safe to repeat with the same value. Switching off discards all readings, so after switching on
// again a sensor steers only once it has reported anew.
void SdlInput::SetTiltSteering(bool tilt) {
    impl_->tilt = tilt;
    for (auto& p : impl_->pads) impl_->SetSensor(p);
    impl_->SetDeviceSensor();
}

bool SdlInput::tiltSteering() const { return impl_->tilt; }

// The buttons are not owned: pass null before destroying the attached set. A finger or mouse
// button already down does not carry over and must be pressed again to count.
void SdlInput::AttachOnScreenButtons(OnScreenButtons* buttons) {
    if (impl_->buttons && impl_->buttons != buttons) impl_->buttons->ReleaseAll();
    impl_->buttons = buttons;
    impl_->fingers.clear();
    impl_->mouseDown = false;
}

void SdlInput::SetWindowSize(int width, int height) {
    impl_->width = width;
    impl_->height = height;
}

int SdlInput::windowWidth() const { return impl_->width; }
int SdlInput::windowHeight() const { return impl_->height; }

void SdlInput::ReleaseAll() { impl_->Release(); }

int SdlInput::gamepadCount() const { return static_cast<int>(impl_->pads.size()); }

bool SdlInput::deviceAccelerometerOpen() const { return impl_->device != nullptr; }

// Counts sensors that are actually running, so it is 0 with tilt steering off. The machine's own
// accelerometer is not included.
int SdlInput::motionSensorCount() const {
    auto on = [](const Impl::Pad& p) { return p.sensorOn; };
    return static_cast<int>(std::count_if(impl_->pads.begin(), impl_->pads.end(), on));
}

}  // namespace torvex
