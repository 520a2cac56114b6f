/*
 * Ties a wheel to the physics world's lifetime and turns the state left by the last physics step
 * into a ground hit and a pose for the visible wheel.
 */
#include "platform/physics/wheel_collider.h"

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/physics/internal/world_impl.h"
#include "platform/physics/physics_world.h"

namespace torvex {

WheelCollider::~WheelCollider() { Leave(); }

void WheelCollider::Awake() {
    if (world_) return;
    world_ = &scene().System<PhysicsWorld>();
    world_->impl().Add(*this);
}

void WheelCollider::OnDestroy() { Leave(); }

void WheelCollider::Leave() {
    if (!world_) return;
    // world_ is cleared even when the wheel was not registered and there is nothing to remove.
    if (registered_) world_->impl().Remove(*this);
    world_ = nullptr;
}

Rigidbody* WheelCollider::attachedRigidbody() const { return body_; }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    // In the air `hit` is left untouched.
    if (!grounded_) return false;
    hit = hit_;
    return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = transform();
    const Quaternion q = t.rotation();
    // With 0.12 m of travel and 0.05 m compressed, the wheel hangs 0.07 m down; in the air, the
    // full 0.12 m.
    const float drop = suspensionDistance - (grounded_ ? compression_ : 0.0f);  // (m) below the top of travel
    position = t.position() + q * (center.value() - Vector3::up() * drop);
    // Read right to left: roll about the axle, then steer, then the object's rotation, so the axle
    // turns with the steering.
    rotation = q * steerTurn_(steerAngle, Vector3::up()) * Quaternion::AngleAxis(spinAngle_, Vector3::right());
}

void ShowWheelPose(const WheelCollider* wheel, GameObject* visible) {
    if (!wheel || !visible) return;
    Vector3 p;
    Quaternion r;
    wheel->GetWorldPose(p, r);
    visible->transform().SetPositionAndRotation(p, r);
}

}  // namespace torvex
