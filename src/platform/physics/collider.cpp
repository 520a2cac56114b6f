/*
 * Ties a collider's life to its PhysicsWorld and cleans the meshes given to MeshCollider. Awake
 * registers it with the world once; OnDestroy and the destructor both go through Leave, which
 * removes it. SetMesh repairs or drops bad input before storing it, then raises the revision.
 */
#include "platform/physics/collider.h"

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/physics/internal/world_impl.h"
#include "platform/physics/physics_world.h"

namespace torvex {

Collider::~Collider() { Leave(); }

void Collider::Awake() {
    if (world_) return;
    world_ = &scene().System<PhysicsWorld>();
    world_->impl().Add(*this);
}

void Collider::OnDestroy() { Leave(); }

// Clearing world_ makes a second call do nothing, so the destructor may follow OnDestroy; it also
// lets a later Awake join again.
void Collider::Leave() {
    if (!world_) return;
    world_->impl().Remove(*this);
    world_ = nullptr;
}

const std::string& Collider::tag() const { return gameObject().tag; }

Rigidbody* Collider::attachedRigidbody() const {
    return rec_ && rec_->body ? rec_->body->component : nullptr;
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
    const int count = static_cast<int>(vertices.size());
    // A vertex that is not finite is no point at all: the triangles that use it go, and it
    // becomes a copy of a good one, since a body's hull takes every vertex.
    std::vector<bool> usable(vertices.size());
    // Ends up as the last finite vertex, clamped; if there is none it stays a default Vector3, and
    // every triangle is dropped.
    Vector3 good;
    for (size_t i = 0; i < vertices.size(); ++i)
        if (physics_input::IsFinite(vertices[i])) good = physics_input::Clamped(vertices[i], physics_limits::kMeshVertex);
    // Bad vertices are replaced in place rather than erased, so the triangle indices still point
    // at the right ones.
    for (size_t i = 0; i < vertices.size(); ++i) {
        usable[i] = physics_input::IsFinite(vertices[i]);
        vertices[i] = usable[i] ? physics_input::Clamped(vertices[i], physics_limits::kMeshVertex) : good;
    }
    std::vector<int> kept;
    kept.reserve(triangles.size());
    size_t dropped = 0;
    // Stops before one or two leftover indices, so 7 indices give two triangles.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count ||
            !usable[static_cast<size_t>(a)] || !usable[static_cast<size_t>(b)] || !usable[static_cast<size_t>(c)]) {
            ++dropped;
            continue;
        }
        kept.insert(kept.end(), {a, b, c});
    }
    if (dropped > 0 || triangles.size() % 3 != 0)
        Log::Write("MeshCollider on '" + gameObject().name + "': dropped " + std::to_string(dropped) +
                   " triangles with bad vertex indices or vertices that are not finite");
    vertices_ = std::move(vertices);
    triangles_ = std::move(kept);
    ++revision_;
}

}  // namespace torvex
