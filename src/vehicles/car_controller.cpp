/*
 * Drives a four-wheeled car by rewriting steering, motor and brake values on its wheel colliders
 * every physics step. FixedUpdate scales the throttle to a torque, passes it with the measured
 * wheel rpm through RpmCurveTorque, and hands the result to the driven axles. Only the axis source
 * differs between the two template variants. Start must find all four wheels set, since later
 * steps use them unchecked.
 */
#include "vehicles/car_controller.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/assert.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/wheel_collider.h"
#include "platform/ui/widgets.h"

namespace torvex {

namespace {

float ClampedLerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

/// Whole km/h, halves away from zero; a reading that rounds to nothing shows "0", never "-0".
std::string NoDecimals(float kmh) {
    const long whole = std::lround(kmh);
    return std::to_string(whole == 0 ? 0L : whole);
}

}  // namespace

float RpmCurveTorque(float v, float rpm, float idealRPM, float maxRPM) {
    // With v 25, ideal 500 and maximum 1000, 250 rpm gives 13.75 and 750 rpm gives 12.5.
    if (rpm < idealRPM) return ClampedLerp(v / 10, v, rpm / idealRPM);
    // A curve with no falling side: the top is the end, and 0/0 must not reach a wheel.
    if (maxRPM <= idealRPM) return 0;
    return ClampedLerp(v, 0, (rpm - idealRPM) / (maxRPM - idealRPM));
}

template <AxisSource From>
float RpmCurveCar<From>::Speed() const {
    // Circumference times rev/min is metres per minute; 60 / 1000 makes that km/h.
    return 6.2831855f * wheelRR->radius * wheelRR->rpm() * 60 / 1000;
}

template <AxisSource From>
float RpmCurveCar<From>::Rpm() const {
    return wheelRL->rpm();
}

template <AxisSource From>
void RpmCurveCar<From>::Start() {
    TORVEX_ASSERT(wheelFR && wheelFL && wheelRR && wheelRL, "a curve car has its four wheels set");
}

template <AxisSource From>
void RpmCurveCar<From>::FixedUpdate() {
    if (speedText) speedText->text = "Speed: " + NoDecimals(Speed()) + " km/h";

    auto axis = [](std::string_view name) {
        return From == AxisSource::Engine ? Input().GetEngineAxis(name) : Input().GetAxis(name);
    };
    const float v = axis(axes::kVertical) * torque;
    const float t = RpmCurveTorque(v, Rpm(), idealRPM, maxRPM);

    const float steer = axis(axes::kHorizontal) * turnRadius;
    wheelFL->steerAngle = steer;
    wheelFR->steerAngle = steer;

    // Each driven wheel gets the full torque, not a share, so All applies twice the total of one
    // axle.
    const float front = driveMode == DriveMode::Rear ? 0 : t;
    const float rear = driveMode == DriveMode::Front ? 0 : t;
    wheelFL->motorTorque = front;
    wheelFR->motorTorque = front;
    wheelRL->motorTorque = rear;
    wheelRR->motorTorque = rear;

    // Written every step, zero included, so releasing the button frees the wheels. Braking does
    // not cut the motor torque.
    const float brake = Input().GetButton(buttons::kFire1) ? brakeTorque : 0;
    for (WheelCollider* w : {wheelFL, wheelFR, wheelRL, wheelRR}) w->brakeTorque = brake;
}

// The member bodies live here, so both variants the header declares extern must be instantiated
// here to link.
template class RpmCurveCar<AxisSource::Engine>;
template class RpmCurveCar<AxisSource::Virtual>;

}  // namespace torvex
