#pragma once
// Colliders: the shapes of the physics world.
//
// A collider on an object with a Rigidbody, or on a child of one, is part of that body's
// compound shape and moves with it. A collider with no Rigidbody above it is static. A trigger
// collider stops nothing; it reports when another collider begins or ends touching it
// (OnTriggerEnter / OnTriggerExit on the components of both sides).
//
// Set the fields while the scene is built; the collider joins the world when it awakes. Later
// changes to center, size, isTrigger or the object's own local pose are picked up before the
// next physics step. A static collider follows its own object's local pose; moving one of its
// parents does not move it.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/physics/physics_input.h"

namespace torvex {

class PhysicsWorld;
class Rigidbody;
namespace physics_internal {
struct ColliderRec;
struct WorldImpl;
}  // namespace physics_internal

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;

    /// The body this collider is part of, or null for a static collider (and before Awake).
    Rigidbody* attachedRigidbody() const;
    /// The object's tag ("Terrain" for ground and road).
    const std::string& tag() const;

    void Awake() override;
    void OnDestroy() override;

protected:
    enum class Kind { Box, Mesh };
    explicit Collider(Kind kind) : kind_(kind) {}

private:
    friend class PhysicsWorld;
    friend struct physics_internal::WorldImpl;
    void Leave();

    Kind kind_;
    PhysicsWorld* world_ = nullptr;
    physics_internal::ColliderRec* rec_ = nullptr;
};

/// A box of `size` around `center`, both in the object's local frame (m, scaled by it).
class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}

    PhysicsInput<Vector3, physics_limits::kBoxCenter> center;                ///< (m) local
    PhysicsInput<Vector3, physics_limits::kBoxSize> size = Vector3::one();  ///< (m) local edge lengths
};

/// A triangle mesh in the object's local frame. Static meshes (road, ground) keep their exact
/// triangles; a mesh on a body is simulated as the convex hull of its vertices.
class MeshCollider final : public Collider {
public:
    MeshCollider() : Collider(Kind::Mesh) {}

    /// `vertices` in local metres; `triangles` holds three vertex indices per triangle.
    /// Triangles with indices out of range or a vertex that is not finite are dropped with one
    /// log line.
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles);
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    /// Counts SetMesh calls, so the world sees a changed mesh.
    unsigned revision() const { return revision_; }

private:
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    unsigned revision_ = 0;
};

}  // namespace torvex
