/*
 * Reads both input axes once per physics step, writes them to the flagged axles' colliders, then
 * poses the visible wheels. Start asserts that both wheels are set because FixedUpdate
 * dereferences them.
 */
#include "vehicles/control_car_touch.h"

#include "platform/engine/assert.h"
#include "platform/engine/game_object.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/wheel_collider.h"

namespace torvex {

namespace {

/// The first child of the wheel's object, if it has one, takes the wheel's pose.
void PoseFirstChild(const WheelCollider& wheel) {
    const auto& children = wheel.transform().children();
    if (!children.empty()) ShowWheelPose(&wheel, &children.front()->gameObject());
}

}  // namespace

void controlCarTouch::Start() {
    for (const AxleInf2o& axle : axleInfos)
        TORVEX_ASSERT(axle.leftWheel && axle.rightWheel, "each axle of controlCarTouch has both wheels set");
}

void controlCarTouch::FixedUpdate() {
    const float m = maxMotorTorque * Input().GetAxis(axes::kVertical);
    const float s = maxSteeringAngle * Input().GetAxis(axes::kHorizontal);
    for (const AxleInf2o& axle : axleInfos) {
        // The two flags are independent; an axle with neither keeps the values its colliders
        // already hold.
        if (axle.steering) {
            axle.leftWheel->steerAngle = s;
            axle.rightWheel->steerAngle = s;
        }
        // Each wheel gets the full torque, not half: a maximum of 400 at input 0.5 gives 200 to
        // both.
        if (axle.motor) {
            axle.leftWheel->motorTorque = m;
            axle.rightWheel->motorTorque = m;
        }
        PoseFirstChild(*axle.leftWheel);
        PoseFirstChild(*axle.rightWheel);
    }
}

}  // namespace torvex
