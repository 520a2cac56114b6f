#include "platform/physics/tyre.h"

#include <algorithm>
#include <cmath>

namespace torvex {

float WheelFrictionCurve::Evaluate(float slip) const {
    const float x = std::abs(slip);
    if (x < extremumSlip) {
        // Rises with slope 2·value/slip at zero and levels off at the extremum.
        const float t = x / extremumSlip;
        return extremumValue * t * (2.0f - t) * stiffness;
    }
    if (x < asymptoteSlip) {
        const float u = (x - extremumSlip) / (asymptoteSlip - extremumSlip);
        const float s = u * u * (3.0f - 2.0f * u);
        return (extremumValue + (asymptoteValue - extremumValue) * s) * stiffness;
    }
    return asymptoteValue * stiffness;
}

namespace physics_internal {

namespace {

float Square(float v) { return v * v; }

/// Moves `spin` toward zero by `step`, never past it.
float TowardZero(float spin, float step) { return std::abs(spin) <= step ? 0.0f : spin - std::copysign(step, spin); }

}  // namespace

float SpinInAir(float spin, float motorTorque, float brakeTorque, float inertia, float dt) {
    const float spun = spin + motorTorque * dt / inertia;
    return TowardZero(spun, brakeTorque * dt / inertia);
}

TyreOutput SolveTyre(const TyreInput& in, const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways) {
    TyreOutput out;
    const float dt = in.dt;
    const float r = in.radius;
    const float invI = 1.0f / in.inertia;
    const float spun = in.spin + in.motorTorque * dt * invI;
    const float peakLong = forward.extremumValue * forward.stiffness * in.load;
    const float peakLat = sideways.extremumValue * sideways.stiffness * in.load;
    if (in.load <= 0.0f || peakLong <= 0.0f || peakLat <= 0.0f) {
        out.spin = TowardZero(spun, in.brakeTorque * dt * invI);
        return out;
    }
    const float refSpeed = std::max(std::abs(in.vLong), kTyreReferenceSpeed);
    out.slipAngle = std::atan2(in.vLat, refSpeed);

    // Held: a slow contact whose wheel the brake can keep still stays where it is. Half shares:
    // the rolling and sideways corrections of all wheels act on the same body together.
    if (Square(in.vLong) + Square(in.vLat) < Square(kTyreHoldSpeed)) {
        const float offLong = in.anchored ? in.offsetLong : 0.0f;
        const float offLat = in.anchored ? in.offsetLat : 0.0f;
        const float fl = -0.5f * in.massLong * (in.vLong + offLong / kTyreHoldTime) / dt;
        const float fs = -0.5f * in.massLat * (in.vLat + offLat / kTyreHoldTime) / dt;
        // Signed brake torque that keeps the wheel still against the motor and the tyre.
        const float holdTorque = fl * r - in.inertia * spun / dt;
        if (std::abs(holdTorque) <= in.brakeTorque && Square(fl / peakLong) + Square(fs / peakLat) <= 1.0f) {
            out.forceLong = fl;
            out.forceLat = fs;
            out.spin = 0.0f;
            out.holding = true;
            return out;
        }
    }

    // Locked: the brake keeps the wheel still and the body slides (or stops) on the tyre.
    const float lockedGrip = forward.Evaluate(-in.vLong / refSpeed) * in.load;
    float fl = std::clamp(-in.vLong * in.massLong / dt, -lockedGrip, lockedGrip);
    const bool locked = std::abs(fl * r - in.inertia * spun / dt) <= in.brakeTorque;
    float rolled = 0.0f;  // (rad/s) spin after brake and tyre, when not locked
    if (!locked) {
        // Rolling: the full brake torque acts against the way the wheel turns, then the tyre
        // brings the wheel and the body to the same speed within this step when the peak grip
        // allows; past it, the tyre gives the curve's grip at the slip that is left.
        const float turning = spun != 0.0f ? std::copysign(1.0f, spun) : std::copysign(1.0f, in.vLong);
        const float braked = spun - turning * in.brakeTorque * dt * invI;
        const float slip = braked * r - in.vLong;  // (m/s) wheel surface over ground
        const float stiffness = 1.0f / (dt * (r * r * invI + 1.0f / in.massLong));  // (N per m/s of slip)
        const float stop = slip * stiffness;
        if (std::abs(stop) <= peakLong) {
            fl = stop;
        } else {
            const float left = slip - std::copysign(peakLong / stiffness, slip);
            fl = std::copysign(forward.Evaluate(left / refSpeed) * in.load, slip);
        }
        rolled = braked;
    }
    const float gripLat = sideways.Evaluate(out.slipAngle) * in.load;
    float fs = std::clamp(-in.vLat * in.massLat / dt, -gripLat, gripLat);

    // Both directions share one grip: scale back to the friction ellipse.
    const float use = Square(fl / peakLong) + Square(fs / peakLat);
    if (use > 1.0f) {
        const float k = 1.0f / std::sqrt(use);
        fl *= k;
        fs *= k;
    }
    out.forceLong = fl;
    out.forceLat = fs;
    if (!locked) {
        out.spin = rolled - fl * r * dt * invI;
        // A brake never turns a wheel backward: crossing zero means it held after all.
        const float turning = spun != 0.0f ? spun : in.vLong;
        if (out.spin * turning < 0.0f) out.spin = 0.0f;
    }
    // The slip left after this step's force: about zero while the tyre grips.
    out.slipRatio = (out.spin * r - (in.vLong + fl * dt / in.massLong)) / refSpeed;
    return out;
}

}  // namespace physics_internal
}  // namespace torvex
