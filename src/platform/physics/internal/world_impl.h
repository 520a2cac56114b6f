#pragma once
// Private to torvex_physics: the Bullet side of PhysicsWorld. Nothing outside this library
// includes it.
//
// Every list is a vector in the order things joined the world, so each pass over them is the
// same in every run. Records are owned here; components point at theirs.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/internal/mesh_ray_grid.h"
#include "platform/physics/internal/static_grid.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace torvex {
class Scene;
class Transform;
}

namespace torvex::physics_internal {

struct BodyRec;

/// Broadphase groups: who may touch whom. Static things never pair with each other.
enum FilterGroup : int {
    kGroupDynamic = 1,
    kGroupStatic = 2,
    kGroupKinematic = 4,
    kGroupStaticTrigger = 16,
    kGroupBodyTrigger = 64,
};

/// What a Bullet collision object stands for (its user pointer).
enum class OwnerKind { StaticCollider, Body, BodyTrigger };

struct ColliderRec {
    Collider* component = nullptr;
    GameObject* owner = nullptr;  // the component's, for fetching ahead of the poll
    uint32_t serial = 0;
    BodyRec* body = nullptr;  // the body it is part of, or null when static
    bool active = false;      // in the world, on its own or in its body's shape

    // What the world last built from, to see changes; polled every step, so it sits with the
    // pointers above in the record's first lines.
    Vector3 seenLocalPosition;
    Quaternion seenLocalRotation;
    Vector3 seenLocalScale, seenCenter, seenSize;
    const Transform* seenParent = nullptr;
    unsigned seenMeshRevision = 0;
    bool seenTrigger = false;
    bool posed = false;        // the seen pose is one the world has taken

    // Static colliders and triggers on bodies: an object of their own.
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<MeshRayGrid> rayGrid;  // a static mesh's triangles by cell, for rays
    btTransform bodyLocal = btTransform::getIdentity();  // trigger on a body: pose in the body's frame

    bool refusedPose = false;  // a NaN pose of its object has been logged
    Vector3 halfExtents;  // (m) box: scaled half size, for the ray's slab test

    // A static collider's place in the ray grid.
    bool filed = false, gridLarge = false;
    int gridX0 = 0, gridZ0 = 0, gridX1 = -1, gridZ1 = -1;
    uint64_t gridStamp = 0;
    uint32_t gridSlot = 0;  // its place in the query's list, once stamped
};

struct BodyRec {
    Rigidbody* component = nullptr;
    uint32_t serial = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::vector<ColliderRec*> solids;    // compound child i is solids[i] (null once it left)
    std::vector<ColliderRec*> triggers;  // trigger colliders riding on this body
    std::vector<Vector3> solidHalfExtents;  // box children: half size, for the ray's slab test
    std::vector<bool> solidIsBox;
    std::vector<btTransform> solidWorld;  // compound child poses in the world, as of the last move
    Vector3 centerOfMass;  // (m) local, as built
    bool inWorld = false;
    bool shapeDirty = true;

    // Fields as last applied.
    float appliedMass = -1, appliedDrag = -1, appliedAngularDrag = -1;
    bool appliedKinematic = false, appliedGravity = true;

    // Object pose as last written back (or read), to spot a Transform moved by hand.
    Vector3 syncedPosition;
    Quaternion syncedRotation;

    int groundedWheels = 0;  // scratch of the wheel pass
    btTransform objectPose;  // scratch of the wheel pass: the body object's pose
};

/// One wheel's frame on its body and its ray result, between the ray pass and the force pass.
struct WheelScratch {
    // The wheel object's frame in its body object's frame, while the wheel hangs straight
    // under the body object (the usual car): the ray then starts from Bullet's pose.
    bool framed = false;
    Vector3 seenLocalPosition, seenCenter, seenParentScale;
    Quaternion seenLocalRotation;
    btVector3 localMount;
    btMatrix3x3 localBasis;
    bool localIdentity = false;
    // The rolling direction in the wheel's frame, for the steer angle (its bits) it was
    // worked out for: a wheel keeps its steer for many steps, the rear ones for ever.
    bool rollingKnown = false;
    std::uint32_t rollingSteerBits = 0;
    btVector3 rolling;

    bool active = false;  // on a body in the world, and switched on
    bool hit = false;
    btVector3 point, normal, up, forward;
    btScalar distance = 0;
    const btCollisionObject* ground = nullptr;
    ColliderRec* groundCollider = nullptr;
    btVector3 mount;
};

struct RayResult {
    btScalar fraction = 1;
    btVector3 normal;
    const btCollisionObject* object = nullptr;
    ColliderRec* collider = nullptr;
    BodyRec* body = nullptr;
};

/// An overlap of a trigger with another side (a body, or a static collider).
struct Overlap {
    uint32_t triggerSerial = 0;
    uint32_t sideSerial = 0;
    ColliderRec* trigger = nullptr;
    ColliderRec* other = nullptr;  // the collider reported to the trigger's side
    bool operator<(const Overlap& o) const {
        return triggerSerial != o.triggerSerial ? triggerSerial < o.triggerSerial : sideSerial < o.sideSerial;
    }
};

struct WorldImpl {
    /// The collider as a box, or null (no dynamic_cast on the per-step paths).
    static const BoxCollider* AsBox(const Collider* c) {
        return c->kind_ == Collider::Kind::Box ? static_cast<const BoxCollider*>(c) : nullptr;
    }
    static const MeshCollider* AsMesh(const Collider* c) {
        return c->kind_ == Collider::Kind::Mesh ? static_cast<const MeshCollider*>(c) : nullptr;
    }

    explicit WorldImpl(Scene& scene);
    ~WorldImpl();

    // Membership, called by the components.
    void Add(Collider& c);
    void Remove(Collider& c);
    void Add(Rigidbody& rb);
    void Remove(Rigidbody& rb);
    void Add(WheelCollider& w);
    void Remove(WheelCollider& w);

    void Step(float dt);
    /// Brings structure up to date (new, gone or switched colliders and bodies).
    void Sync();
    /// Nearest hit from `from` along the unit `dir` within `length` metres.
    bool Raycast(const btVector3& from, const btVector3& dir, btScalar length, bool hitTriggers,
                 const btCollisionObject* ignore, RayResult& out);
    void FillHit(const btVector3& from, const btVector3& dir, btScalar length, const RayResult& r,
                 RaycastHit& hit) const;

    // world_bodies.cpp
    void SyncBodies();
    void RebuildBody(BodyRec& b);
    void AddBodyToWorld(BodyRec& b);
    void RemoveBodyFromWorld(BodyRec& b);
    void ApplyBodyFields(BodyRec& b);
    void TeleportIfMoved(BodyRec& b);
    /// Game code moved the body's object to a NaN or infinite pose: it goes back to where the
    /// body was (logged once). False when its pose still cannot be used.
    bool PutBackBadPose(BodyRec& b);
    /// A body whose pose or velocity the step left NaN or infinite (numbers at the edge of
    /// their ranges can still meet in Bullet's solver) goes back at rest to where it was
    /// before the step, logged once. True when it did.
    bool PutBackIfLost(BodyRec& b);
    void WriteBack();
    void ResolveAttachments();
    void BuildStatic(ColliderRec& c);
    void RemoveStatic(ColliderRec& c);
    bool ColliderChanged(const ColliderRec& c) const;
    /// PutBackBadLocalPose for a collider's object; true when it put its pose back.
    bool PutBackColliderPose(ColliderRec& c);
    void NoteBuilt(ColliderRec& c);
    BodyRec* BodyAbove(const Transform& t) const;
    btTransform BodyObjectPose(const BodyRec& b) const;
    void CacheSolidPoses(BodyRec& b);

    // world_wheels.cpp
    void StepWheels(float dt);
    /// The wheel's mount, up and rolling direction (`rolling` in its own frame) for this step
    /// into `s`; false when its pose is not usable (a pose moved to NaN is put back, logged once).
    bool FrameWheel(WheelCollider& w, const Rigidbody& rb, const btVector3& rolling, WheelScratch& s);

    // world_triggers.cpp
    void UpdateOverlaps();
    void ForgetOverlaps(uint32_t serial);

    Scene* scene;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btEmptyShape> emptyShape;

    std::vector<std::unique_ptr<ColliderRec>> colliders;
    std::vector<std::unique_ptr<BodyRec>> bodies;
    std::vector<WheelCollider*> wheels;
    std::vector<WheelScratch> wheelScratch;
    StaticGrid staticGrid;              // static colliders, for rays
    std::vector<ColliderRec*> rayScratch;
    std::vector<Overlap> overlaps;  // sorted
    std::vector<Overlap> scratchOverlaps;
    uint32_t nextSerial = 1;
    bool structureDirty = true;
    int64_t steps = 0;
    // World calls that have logged a refusal (each logs its first only).
    bool refusedGravity = false, refusedStep = false, refusedRay = false;
};

/// A local pose as the world last took it from a Transform.
struct LocalPose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
};

/// `q` made unit (in double, so that huge components do not overflow); false when it is not
/// finite or has no length.
bool UnitRotation(const Quaternion& q, Quaternion& out);
/// False when a world pose is not one Bullet can take.
bool UsablePose(const Vector3& position, const Quaternion& rotation);
/// When game code left `t`'s own local pose NaN or infinite (or its rotation of no length),
/// puts back `good` and logs it once through `logged`, naming `what`; true when it did.
bool PutBackBadLocalPose(Transform& t, const LocalPose& good, bool& logged, std::string_view what);

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

}  // namespace torvex::physics_internal
