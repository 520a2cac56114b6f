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

void Rigidbody::Leave() {
    if (!world_) return;
    world_->impl().Remove(*this);
    world_ = nullptr;
}

Vector3 Rigidbody::centerOfMass() const {
    if (centerOfMassSet_ || !rec_ || rec_->shapeDirty) return centerOfMass_;
    return rec_->centerOfMass;
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    centerOfMass_ = local;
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
    if (rec_)
        rec_->body->setLinearVelocity(ToBt(v));
    else
        velocity_ = v;
}

Vector3 Rigidbody::angularVelocity() const {
    return rec_ ? FromBt(rec_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (rec_)
        rec_->body->setAngularVelocity(ToBt(w));
    else
        angularVelocity_ = w;
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    if (!rec_) return velocity_ + Cross(angularVelocity_, worldPoint - worldCenterOfMass());
    const btRigidBody& b = *rec_->body;
    return FromBt(b.getVelocityInLocalPoint(ToBt(worldPoint) - b.getCenterOfMassPosition()));
}

void Rigidbody::AddForce(const Vector3& force) {
    if (rec_) rec_->body->applyCentralForce(ToBt(force));
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position) {
    if (!rec_) return;
    btRigidBody& b = *rec_->body;
    b.applyForce(ToBt(force), ToBt(position) - b.getCenterOfMassPosition());
}

void Rigidbody::AddTorque(const Vector3& torque) {
    if (rec_) rec_->body->applyTorque(ToBt(torque));
}

}  // namespace torvex
