#pragma once
// Ray casts against the physics world of a scene.
//
// A ray that starts inside a box collider does not hit that box (a car's sensors start inside
// its own body). Trigger volumes are ignored unless asked for. Rays see the bodies where the last
// physics step left them: a Transform moved by game code counts from the next step.

#include <limits>
#include <string>

#include "platform/engine/math.h"

namespace torvex {

class Collider;
class Component;
class Rigidbody;
class Scene;
class Transform;

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  ///< the body the collider is part of, or null
    Transform* transform = nullptr;  ///< the collider's object
    std::string tag;                 ///< the collider's object's tag
    Vector3 point;                   ///< (m) world
    Vector3 normal;                  ///< surface normal at the point, facing the ray
    float distance = 0.0f;           ///< (m) from the origin
};

enum class QueryTriggers { Ignore, Collide };

class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    /// Nearest hit along `direction` (any length but zero) within `maxDistance` metres, in the
    /// physics world of `scene`. False, and `hit` untouched, when nothing is hit.
    static bool Raycast(Scene& scene, const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, QueryTriggers triggers = QueryTriggers::Ignore);

    /// The same in the running scene of `from`'s runtime (the scene manager's active scene).
    static bool Raycast(const Component& from, const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, QueryTriggers triggers = QueryTriggers::Ignore);
};

}  // namespace torvex
