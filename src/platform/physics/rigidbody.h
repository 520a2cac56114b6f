#pragma once
// A simulated body. Its shape is every collider on its object and on its children (down to
// the next Rigidbody); the world writes the body's pose back into the object's Transform after
// each physics step. Moving the Transform from game code teleports the body, keeping its
// velocity.
//
// The fields are read before every physics step, so they may change at any time.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace torvex {

class PhysicsWorld;
namespace physics_internal {
struct BodyRec;
struct WorldImpl;
}  // namespace physics_internal

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    float mass = 1.0f;          ///< (kg), at least 0.001
    float drag = 0.0f;          ///< (1/s) linear velocity damping
    float angularDrag = 0.05f;  ///< (1/s) angular velocity damping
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

    PhysicsWorld* world_ = nullptr;
    physics_internal::BodyRec* rec_ = nullptr;
    Vector3 centerOfMass_;
    bool centerOfMassSet_ = false;
    Vector3 velocity_;         // (m/s) until the body exists
    Vector3 angularVelocity_;  // (rad/s) until the body exists
};

}  // namespace torvex
