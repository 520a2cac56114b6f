/*
 * Serves velocity, centre of mass and force calls from the Bullet body while rec_ points at one,
 * and from plain fields otherwise. Awake joins the scene's physics world and Leave undoes that.
 * Vectors coming in pass through Take first, and a refused one ends the call. Velocities set
 * without a body wait in the fields, while forces and torques are dropped.
 */
#include "platform/physics/rigidbody.h"

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/physics/internal/world_impl.h"
#include "platform/physics/physics_world.h"

namespace torvex {

using physics_internal::FromBt;
using physics_internal::ToBt;

Rigidbody::~Rigidbody() { Leave(); }

void Rigidbody::Awake() {
    if (world_) return;
    world_ = &scene().System<PhysicsWorld>();
    world_->impl().Add(*this);
}

void Rigidbody::OnDestroy() { Leave(); }

// OnDestroy and the destructor both come here; clearing world_ turns the second call into a no-op.
void Rigidbody::Leave() {
    if (!world_) return;
    world_->impl().Remove(*this);
    world_ = nullptr;
}

Vector3 Rigidbody::centerOfMass() const {
    // A centre that was set wins at once. While shapeDirty is on, the record's centre may be
    // stale, so centerOfMass_ is returned, which ResetCenterOfMass clears.
    if (centerOfMassSet_ || !rec_ || rec_->shapeDirty) return centerOfMass_;
    return rec_->centerOfMass;
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    if (!Take(local, physics_limits::kCenterOfMass, refused_.centerOfMass, centerOfMass_)) return;
    centerOfMassSet_ = true;
    if (rec_) rec_->shapeDirty = true;
}

void Rigidbody::ResetCenterOfMass() {
    centerOfMassSet_ = false;
    centerOfMass_ = {};
    if (rec_) rec_->shapeDirty = true;
}

Vector3 Rigidbody::worldCenterOfMass() const { return transform().TransformPoint(centerOfMass()); }

Vector3 Rigidbody::velocity() const { return rec_ ? FromBt(rec_->body->getLinearVelocity()) : velocity_; }

void Rigidbody::SetVelocity(const Vector3& v) {
    Vector3 taken;
    if (!Take(v, physics_limits::kVelocity, refused_.velocity, taken)) return;
    if (rec_)
        rec_->body->setLinearVelocity(ToBt(taken));
    else
        velocity_ = taken;
}

Vector3 Rigidbody::angularVelocity() const {
    return rec_ ? FromBt(rec_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    Vector3 taken;
    if (!Take(w, physics_limits::kAngularVelocity, refused_.angularVelocity, taken)) return;
    if (rec_)
        rec_->body->setAngularVelocity(ToBt(taken));
    else
        angularVelocity_ = taken;
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    // Velocity of the centre plus spin × lever: 2 rad/s about y, at a point 3 m along z from the
    // centre, adds 6 m/s along x.
    if (!rec_) return velocity_ + Cross(angularVelocity_, worldPoint - worldCenterOfMass());
    const btRigidBody& b = *rec_->body;
    return FromBt(b.getVelocityInLocalPoint(ToBt(worldPoint) - b.getCenterOfMassPosition()));
}

void Rigidbody::AddForce(const Vector3& force) {
    Vector3 f;
    if (!Take(force, physics_limits::kForce, refused_.force, f)) return;
    if (rec_) rec_->body->applyCentralForce(ToBt(f));
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position) {
    Vector3 f, lever;
    if (!Take(force, physics_limits::kForce, refused_.force, f) || !rec_) return;
    btRigidBody& b = *rec_->body;
    // Bullet wants the lever from the centre of mass in world axes, not the world point, so the
    // limit applies to that distance. 100 N along y at 2 m along x also gives 200 N·m about z.
    if (!Take(position - FromBt(b.getCenterOfMassPosition()), physics_limits::kForceLever, refused_.forcePoint, lever))
        return;
    b.applyForce(ToBt(f), ToBt(lever));
}

void Rigidbody::AddTorque(const Vector3& torque) {
    Vector3 t;
    if (!Take(torque, physics_limits::kTorque, refused_.torque, t)) return;
    if (rec_) rec_->body->applyTorque(ToBt(t));
}

bool Rigidbody::Take(const Vector3& v, const InputRange& range, bool& logged, Vector3& out) const {
    return physics_input::Take(v, range, logged, gameObject().name, out);
}

}  // namespace torvex
