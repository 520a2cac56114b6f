#pragma once
// A ray-cast wheel with a spring-damper suspension and a slip-curve tyre.
//
// Put it on a child object of a car body. The object's position is the top of the wheel's
// travel (the wheel centre with the suspension fully compressed); the wheel hangs along the
// object's -up by up to suspensionDistance and steers about its up axis. The object's forward is
// the rolling direction. Each physics step the world casts a ray from there down (ignoring its
// own car and triggers), pushes the body up with the suspension and along the ground with the
// tyre, and spins the wheel from motor, brake and tyre torques.
//
// Defaults suit a 600-700 kg open-wheel car on 0.33 m wheels at the game's 1/60 s physics step,
// and at 1/120 s. The spring and damper are explicit forces: with about 150 kg on a
// corner, ω·dt ≈ 0.4 and damper·dt/mass ≈ 0.4 at 1/60 s, well inside the limit of 2 where
// they would start to ring. The tyre cannot ring at any step (see tyre.h).
//
// Every field refuses NaN and infinity and clamps the rest into what the model can take
// (physics_input.h).

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/physics/physics_input.h"

namespace torvex {

class Collider;
class PhysicsWorld;
class Rigidbody;
namespace physics_internal {
struct WorldImpl;
}

/// Friction coefficient (tyre force / load) against slip: rises to the extremum, falls to the
/// asymptote, then stays there. Forward slip is the slip ratio (wheel surface speed minus ground
/// speed, over the ground speed); sideways slip is the slip angle in radians.
struct WheelFrictionCurve {
    using Slip = PhysicsInput<float, physics_limits::kCurveSlip>;
    using Value = PhysicsInput<float, physics_limits::kCurveValue>;

    Slip extremumSlip = 0.1f;
    Value extremumValue = 1.5f;  ///< peak grip of a racing slick
    Slip asymptoteSlip = 0.5f;
    Value asymptoteValue = 1.1f;  ///< sliding grip
    PhysicsInput<float, physics_limits::kCurveStiffness> stiffness = 1.0f;  ///< scales both values (surface grip)

    /// Coefficient at the magnitude of `slip`.
    float Evaluate(float slip) const;
};

struct WheelSuspension {
    /// (N/m) ~3.5 Hz ride on a 160 kg corner, 2 cm of sag past the target
    PhysicsInput<float, physics_limits::kSpring> spring = 80000.0f;
    /// (N·s/m) about half of critical damping on that corner
    PhysicsInput<float, physics_limits::kDamper> damper = 4000.0f;
    /// Rest point of the spring along the travel: 0 fully extended, 1 fully compressed.
    PhysicsInput<float, physics_limits::kTargetPosition> targetPosition = 0.5f;
};

/// The ground under a wheel, as the last physics step found it.
struct WheelHit {
    Collider* collider = nullptr;
    Vector3 point;        ///< (m) world contact point
    Vector3 normal;       ///< ground normal
    Vector3 forwardDir;   ///< rolling direction along the ground (steer included)
    Vector3 sidewaysDir;  ///< to the wheel's right along the ground
    float force = 0.0f;   ///< (N) suspension force, the tyre's load
    float forwardSlip = 0.0f;   ///< slip ratio; positive when the wheel spins faster than the ground
    float sidewaysSlip = 0.0f;  ///< (rad) slip angle; positive when the contact slides to the right
};

class WheelCollider final : public Component {
public:
    ~WheelCollider() override;

    PhysicsInput<float, physics_limits::kWheelRadius> radius = 0.33f;  ///< (m)
    /// (kg) wheel and tyre; spin inertia 0.5 × mass × radius²
    PhysicsInput<float, physics_limits::kWheelMass> mass = 12.0f;
    /// (m) local offset of the top of travel from the object
    PhysicsInput<Vector3, physics_limits::kWheelCenter> center;
    PhysicsInput<float, physics_limits::kSuspensionDistance> suspensionDistance = 0.12f;  ///< (m) travel
    WheelSuspension suspensionSpring;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction{0.15f, 1.5f, 0.5f, 1.1f, 1.0f};
    /// Rolling resistance coefficient (force / load): a car left alone on the flat stops.
    PhysicsInput<float, physics_limits::kRollingResistance> rollingResistance = 0.015f;

    PhysicsInput<float, physics_limits::kMotorTorque> motorTorque = 0.0f;  ///< (N·m) positive drives forward
    PhysicsInput<float, physics_limits::kBrakeTorque> brakeTorque = 0.0f;  ///< (N·m) at least 0
    PhysicsInput<float, physics_limits::kSteerAngle> steerAngle = 0.0f;    ///< (degrees) positive steers right

    /// (rev/min) signed spin of the wheel, positive rolling forward.
    float rpm() const { return spin_ * 9.5492966f; }
    /// (rad/s) signed spin.
    float angularVelocity() const { return spin_; }
    bool isGrounded() const { return grounded_; }
    bool GetGroundHit(WheelHit& hit) const;
    /// World pose of the wheel: centre on the suspension, rotation with steer and spin.
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    /// (m) compression of the suspension, 0 fully extended.
    float compression() const { return compression_; }

    Rigidbody* attachedRigidbody() const;

    void Awake() override;
    void OnDestroy() override;

private:
    friend struct physics_internal::WorldImpl;
    void Leave();

    PhysicsWorld* world_ = nullptr;
    Rigidbody* body_ = nullptr;
    bool registered_ = false;
    // Run-time state, written by the physics step.
    float spin_ = 0.0f;         // (rad/s)
    float spinAngle_ = 0.0f;    // (degrees) in [0, 360)
    float compression_ = 0.0f;  // (m)
    bool grounded_ = false;
    bool anchored_ = false;     // the contact patch is held at anchor_
    Vector3 anchor_;            // (m) world point the resting tyre holds to
    WheelHit hit_;
    mutable AngleAxisCache steerTurn_;  // the visible wheel's steer, which seldom changes
    bool refusedPose_ = false;          // a NaN pose of its object has been logged
};

/// Puts a wheel's visible object where the wheel is (world position and rotation); either
/// may be missing, and then nothing moves.
void ShowWheelPose(const WheelCollider* wheel, GameObject* visible);

}  // namespace torvex
