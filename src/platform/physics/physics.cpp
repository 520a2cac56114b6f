#include "platform/physics/physics.h"

#include "platform/engine/runtime.h"
#include "platform/physics/physics_world.h"

namespace torvex {

bool Physics::Raycast(Scene& scene, const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, QueryTriggers triggers) {
    // A scene without a physics world has nothing to hit; asking must not make one.
    PhysicsWorld* world = scene.FindSystem<PhysicsWorld>();
    return world && world->Raycast(origin, direction, hit, maxDistance, triggers);
}

bool Physics::Raycast(const Component& from, const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, QueryTriggers triggers) {
    return Raycast(from.runtime().scenes().active(), origin, direction, hit, maxDistance, triggers);
}

}  // namespace torvex
