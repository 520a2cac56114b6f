#pragma once
// A simulated body. Its shape is every collider on its object and on its children (down to
// the next Rigidbody); the world writes the body's pose back into the object's Transform after
// each physics step. Moving the Transform from game code teleports the body, keeping its
// velocity.
//
// The fields are read before every physics step, so they may change at any time. Every field
// and setter refuses NaN and infinity and clamps the rest (physics_input.h); the body keeps
// a pose moved to NaN from game code where it was.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/physics/physics_input.h"

namespace torvex {

class PhysicsWorld;
namespace physics_internal {
struct BodyRec;
struct WorldImpl;
}  // namespace physics_internal

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    PhysicsInput<float, physics_limits::kMass> mass = 1.0f;                ///< (kg), at least 0.001
    PhysicsInput<float, physics_limits::kDrag> drag = 0.0f;                ///< (1/s) linear velocity damping
    PhysicsInput<float, physics_limits::kAngularDrag> angularDrag = 0.05f;  ///< (1/s) angular velocity damping
    bool useGravity = true;
    /// Moved only by its Transform; pushes dynamic bodies, is not pushed.
    bool isKinematic = false;

    /// (m) local to the object. Unless set, the volume-weighted centre of the colliders.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(const Vector3& local);
    /// Back to the centre computed from the colliders.
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    /// (m/s) world velocity of the centre of mass.
    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    /// (rad/s) world.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);
    /// (m/s) world velocity of the body's point at `worldPoint`.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    /// (N) world force through the centre of mass, for the next physics step.
    void AddForce(const Vector3& force);
    /// (N) world force at a world point, for the next physics step.
    void AddForceAtPosition(const Vector3& force, const Vector3& position);
    /// (N·m) world torque, for the next physics step.
    void AddTorque(const Vector3& torque);

    void Awake() override;
    void OnDestroy() override;

private:
    friend struct physics_internal::WorldImpl;
    void Leave();
    bool Take(const Vector3& v, const InputRange& range, bool& logged, Vector3& out) const;

    PhysicsWorld* world_ = nullptr;
    physics_internal::BodyRec* rec_ = nullptr;
    Vector3 centerOfMass_;
    bool centerOfMassSet_ = false;
    Vector3 velocity_;         // (m/s) until the body exists
    Vector3 angularVelocity_;  // (rad/s) until the body exists
    // Which setters have logged a refusal (each logs its first only).
    struct Refused {
        bool centerOfMass = false, velocity = false, angularVelocity = false, force = false, forcePoint = false,
             torque = false, pose = false, lost = false;
    } refused_;
};

}  // namespace torvex
