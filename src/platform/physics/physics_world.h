#pragma once
// The physics world of one scene: get it with scene.System<PhysicsWorld>(). Colliders,
// rigid bodies and wheels join it when they awake and leave it when destroyed.
//
// One FixedStep(dt), in order:
//   1. pick up changes made by game code: objects switched on or off, moved colliders, body
//      fields, Transforms moved by hand (the body is teleported there, keeping its velocity);
//   2. wheel forces, for every wheel in the order the wheels awoke;
//   3. exactly one Bullet step of dt;
//   4. body poses written back into their Transforms;
//   5. trigger enter and leave callbacks for the overlaps that began or ended, leaves first,
//      each in the order of (trigger, other side) as they joined the world.
//
// An overlap is one per trigger and other side, where the other side is a whole body (however
// many colliders it has) or one static collider. A collider or body that leaves the world, or
// is switched off, ends its overlaps without a leave callback.

#include <cstdint>
#include <memory>

#include "platform/engine/math.h"
#include "platform/engine/scene.h"
#include "platform/physics/physics.h"

namespace torvex {

class Collider;
class Rigidbody;
class WheelCollider;
namespace physics_internal {
struct WorldImpl;
}

class PhysicsWorld final : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void FixedStep(float dt) override;

    /// (m/s²) −9.81 on y unless changed.
    Vector3 gravity() const;
    void SetGravity(const Vector3& g);

    /// See Physics::Raycast.
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                 QueryTriggers triggers = QueryTriggers::Ignore);

    /// Physics steps taken so far.
    int64_t stepCount() const;
    Scene& scene() const { return *scene_; }

private:
    friend class Collider;
    friend class Rigidbody;
    friend class WheelCollider;
    physics_internal::WorldImpl& impl() { return *impl_; }

    Scene* scene_;
    std::unique_ptr<physics_internal::WorldImpl> impl_;
};

}  // namespace torvex
