#pragma once
// Two simple test-scene cars, alike but for where they read throttle and steering from:
// `CarController` the engine's own axes (keyboard and pads), `CarControllerToouch` the
// virtual-input layer (on-screen buttons as well). Both brake on the engine's button "Fire1".
//
// Each physics step the motor torque follows a curve of the rear left wheel's rpm: a tenth
// of the throttle's torque at standstill (and whenever the wheel turns backwards), rising to
// all of it at `idealRPM`, falling to none at `maxRPM`.

#include "platform/engine/component.h"

namespace torvex {

class Text;
class WheelCollider;

/// (N·m) the curve: `v` at full input, `rpm` of the measured wheel. Factors are clamped to
/// 0..1; with `maxRPM` not above `idealRPM` there is no torque from `idealRPM` on.
float RpmCurveTorque(float v, float rpm, float idealRPM, float maxRPM);

/// Where a curve car reads "Vertical" and "Horizontal".
enum class AxisSource { Engine, Virtual };

template <AxisSource From>
class RpmCurveCar : public Component {
public:
    /// Which axles take the motor torque.
    enum class DriveMode { Front = 0, Rear = 1, All = 2 };

    // Editor values.
    float idealRPM = 500;   ///< (rev/min) wheel rpm up to which the torque rises
    float maxRPM = 1000;    ///< (rev/min) wheel rpm at which the torque has fallen to 0
    WheelCollider* wheelFR = nullptr;
    WheelCollider* wheelFL = nullptr;
    WheelCollider* wheelRR = nullptr;
    WheelCollider* wheelRL = nullptr;
    float turnRadius = 6;      ///< (degrees) steer angle at full input
    float torque = 25;         ///< (N·m) motor torque at full input
    float brakeTorque = 100;   ///< (N·m) on each wheel while braking
    DriveMode driveMode = DriveMode::Rear;
    Text* speedText = nullptr;  ///< may be unset

    /// (km/h) of the rear right wheel.
    float Speed() const;
    /// (rev/min) of the rear left wheel.
    float Rpm() const;

    void Start() override;
    void FixedUpdate() override;
};

extern template class RpmCurveCar<AxisSource::Engine>;
extern template class RpmCurveCar<AxisSource::Virtual>;

class CarController final : public RpmCurveCar<AxisSource::Engine> {};
class CarControllerToouch final : public RpmCurveCar<AxisSource::Virtual> {};

}  // namespace torvex
