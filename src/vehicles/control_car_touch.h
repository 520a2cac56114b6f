#pragma once
// A test-scene car driven by its axles from the virtual-input layer: the axles marked
// `steering` steer, the axles marked `motor` drive, none brakes. It also poses each wheel's
// visible object: the first child of the wheel's own object.

#include <vector>

#include "platform/engine/component.h"

namespace torvex {

class WheelCollider;

/// One axle.
struct AxleInf2o {
    WheelCollider* leftWheel = nullptr;
    WheelCollider* rightWheel = nullptr;
    bool motor = false;     ///< takes the motor torque
    bool steering = false;  ///< takes the steer angle
};

class controlCarTouch final : public Component {
public:
    // Editor values.
    std::vector<AxleInf2o> axleInfos;  ///< in the order they are driven and posed
    float maxMotorTorque = 0;          ///< (N·m) at full input
    float maxSteeringAngle = 0;        ///< (degrees) at full input

    void Start() override;
    void FixedUpdate() override;
};

}  // namespace torvex
