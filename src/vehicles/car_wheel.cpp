/*
 * Update passes targetWheel to ShowWheelPose even when it is unset.
 */
#include "vehicles/car_wheel.h"

#include "platform/physics/wheel_collider.h"

namespace torvex {

void CarWheel::Update() { ShowWheelPose(targetWheel, &gameObject()); }

}  // namespace torvex
