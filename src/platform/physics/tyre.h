#pragma once
// The tyre of a WheelCollider: one physics step of a wheel on the ground, in the ground plane.
// Plain numbers in, plain numbers out; the world does the ray, the load and the forces.
//
// Why it is stable at 1/120 s and at 1/60 s: no force is ever larger than the one that would
// bring its slip to zero within the step (the wheel spins up to the ground speed, or the contact
// stops sliding sideways), so a longer step only lowers that cap and no force can overshoot,
// flip the slip's sign and feed an oscillation. Each wheel answers only for its share of the
// body's effective mass at its contact (shared among the wheels on the ground), so the wheels
// of one car together never correct more than the whole slip. Sideways, the slip curve gives
// the force from the slip angle, below that cap. Along the rolling direction the tyre is taken
// as stiff up to its peak grip; past it (wheelspin, a locked wheel) the curve gives the grip at
// the slip that is left.
//
// At rest a slip model has no answer (the slip ratio divides by the speed) and a velocity-only
// correction leaves a slow creep on a slope, since gravity adds a little speed every step. So
// a slow tyre whose wheel its brake (or its rolling resistance) can hold grips the ground like
// a stiff spring-damper anchored where it stopped: any offset is pulled back, the contact stays
// put, and the car stands without creeping. It lets go when the force it needs passes the grip.

#include "platform/physics/wheel_collider.h"

namespace torvex::physics_internal {

/// (m/s) slip ratios and angles are taken against at least this speed.
inline constexpr float kTyreReferenceSpeed = 1.0f;
/// (m/s) below this contact speed a held wheel anchors its contact patch.
inline constexpr float kTyreHoldSpeed = 0.2f;
/// (s) time over which an anchored tyre pulls its offset back.
inline constexpr float kTyreHoldTime = 0.1f;

struct TyreInput {
    float dt = 0;        ///< (s)
    float radius = 0;    ///< (m)
    float inertia = 0;   ///< (kg·m²) spin inertia
    float load = 0;      ///< (N) normal force on the tyre
    float vLong = 0;     ///< (m/s) contact velocity over the ground along the rolling direction
    float vLat = 0;      ///< (m/s) the same to the wheel's right
    float massLong = 0;  ///< (kg) this wheel's share of the body's effective mass, rolling direction
    float massLat = 0;   ///< (kg) the same sideways
    float motorTorque = 0;  ///< (N·m)
    float brakeTorque = 0;  ///< (N·m) brake plus rolling resistance, at least 0
    float spin = 0;         ///< (rad/s) before the step
    bool anchored = false;  ///< the contact was held last step
    float offsetLong = 0;   ///< (m) contact offset from its anchor, rolling direction
    float offsetLat = 0;    ///< (m) the same sideways
};

struct TyreOutput {
    float forceLong = 0;  ///< (N) on the body along the rolling direction
    float forceLat = 0;   ///< (N) on the body to the wheel's right
    float spin = 0;       ///< (rad/s) after the step
    bool holding = false; ///< the contact patch is anchored
    float slipRatio = 0;
    float slipAngle = 0;  ///< (rad)
};

TyreOutput SolveTyre(const TyreInput& in, const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways);

/// Spin after motor and brake torques alone, for a wheel off the ground.
float SpinInAir(float spin, float motorTorque, float brakeTorque, float inertia, float dt);

}  // namespace torvex::physics_internal
