#pragma once
// The virtual-input layer: named axes and buttons that the game reads, fed by whatever the
// player uses (on-screen buttons, keyboard, gamepad) and by code (tests, the driving bot).
//
// Each source sets its own value; an axis reads the sum of its sources clamped to [-1, 1],
// so a key held and an on-screen button pressed the same way still read exactly 1.
// Device acceleration (tilt) is in units of gravity, x to the device's right.

#include <map>
#include <string>
#include <string_view>

#include "platform/engine/math.h"

namespace torvex {

namespace axes {
inline constexpr std::string_view kHorizontal = "Horizontal";  ///< steering: -1 left, +1 right
inline constexpr std::string_view kVertical = "Vertical";      ///< throttle +1 / reverse -1
inline constexpr std::string_view kJump = "Jump";              ///< brake
}  // namespace axes

namespace buttons {
inline constexpr std::string_view kFire1 = "Fire1";
// Moving through the widgets of a screen (platform/ui/ui_navigator.h): held while the key,
// pad button or stick is, so the navigator sees each press once and repeats a held direction.
inline constexpr std::string_view kNavUp = "NavUp";
inline constexpr std::string_view kNavDown = "NavDown";
inline constexpr std::string_view kNavLeft = "NavLeft";
inline constexpr std::string_view kNavRight = "NavRight";
inline constexpr std::string_view kNavNext = "NavNext";          ///< Tab
inline constexpr std::string_view kNavPrevious = "NavPrevious";  ///< Shift+Tab
inline constexpr std::string_view kSubmit = "Submit";            ///< press the focused widget
inline constexpr std::string_view kCancel = "Cancel";            ///< the screen's way back
// The race's own, held like the others; the race acts once per press.
inline constexpr std::string_view kPause = "Pause";    ///< pause or resume the race
inline constexpr std::string_view kDrs = "DRS";        ///< open DRS in a DRS zone
inline constexpr std::string_view kReset = "Reset";    ///< the car back onto the racing line
inline constexpr std::string_view kCamera = "Camera";  ///< the next race camera
}  // namespace buttons

/// Keys read by name, as they are held; only the test controllers use them. A pad's button
/// that does the same as the key on the keyboard holds it too (sdl_input.h).
namespace keys {
inline constexpr std::string_view kF = "F";
inline constexpr std::string_view kSpace = "Space";
}  // namespace keys

/// What the machine has to tilt-steer with, whether or not tilt steering is on: a gamepad's
/// motion sensor, else the device's own accelerometer, else neither (the keys and a pad's
/// stick stand in).
enum class TiltSensor { None, Gamepad, Device };

/// Device: the machine's own sensors (a phone's accelerometer), the last to be heard.
enum class InputSource { Code, Touch, Keyboard, Gamepad, Device };

class VirtualInput {
public:
    float GetAxis(std::string_view name) const;
    /// The engine's own axis: what the keyboard and pads give it, without the on-screen
    /// buttons, the device's sensors or code. Clamped to [-1, 1] like GetAxis.
    float GetEngineAxis(std::string_view name) const;
    void SetAxis(std::string_view name, float value, InputSource source = InputSource::Code);

    bool GetButton(std::string_view name) const;
    void SetButton(std::string_view name, bool down, InputSource source = InputSource::Code);

    bool GetKey(std::string_view name) const;
    void SetKey(std::string_view name, bool down, InputSource source = InputSource::Code);

    /// The device's acceleration in units of g; a device lying flat reads (0, 0, -1).
    Vector3 acceleration() const;
    void SetAcceleration(const Vector3& g, InputSource source = InputSource::Code);
    void ClearAcceleration(InputSource source);

    /// Reported by the device layer each frame; None until it says otherwise.
    TiltSensor tiltSensor() const { return tiltSensor_; }
    void SetTiltSensor(TiltSensor sensor) { tiltSensor_ = sensor; }

    /// A finger has touched a touch screen (not the mouse) since the last Reset(): the game
    /// then shows its on-screen driving buttons.
    bool touchScreenSeen() const { return touchScreenSeen_; }
    void NoteTouchScreen() { touchScreenSeen_ = true; }

    /// Every source released (a new test, a scene that takes the controls back).
    void Reset();

private:
    using Key = std::pair<std::string, InputSource>;
    std::map<Key, float, std::less<>> axes_;
    std::map<Key, bool, std::less<>> buttons_;
    std::map<Key, bool, std::less<>> keys_;
    std::map<InputSource, Vector3> acceleration_;
    TiltSensor tiltSensor_ = TiltSensor::None;
    bool touchScreenSeen_ = false;
};

/// The virtual input the game reads: this thread's own, or the one installed on it.
VirtualInput& Input();

/// Installs `input` as Input() on this thread until it goes out of scope (a race run again
/// beside the one the devices drive), then puts back the one before.
class ScopedInput {
public:
    explicit ScopedInput(VirtualInput& input);
    ~ScopedInput();
    ScopedInput(const ScopedInput&) = delete;
    ScopedInput& operator=(const ScopedInput&) = delete;

private:
    VirtualInput* previous_;
};

}  // namespace torvex
