// Bodies and static colliders: building them from the components, keeping them in step with
// what game code changes, and writing poses back.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/physics/internal/world_impl.h"

namespace torvex::physics_internal {

namespace {

Vector3 LossyScale(const Transform& t) {
    Vector3 s = t.localScale;
    for (const Transform* p = t.parent(); p; p = p->parent()) s = Scale(s, p->localScale);
    return s;
}

Vector3 Abs(const Vector3& v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }

bool UsableScale(const Vector3& s) { return physics_input::IsFinite(s); }

/// A shape for `c` at `scale`; its half extents (m) and volume (m³) for mass and rays.
std::unique_ptr<btCollisionShape> MakeShape(ColliderRec& c, const Vector3& scale, bool onBody, Vector3& half,
                                            float& volume) {
    constexpr float kThinnest = 0.001f;    // (m) half size of a box of zero size
    constexpr float kBoxMargin = 0.04f;    // (m) Bullet's default collision margin
    if (const BoxCollider* box = WorldImpl::AsBox(c.component)) {
        // Clamped again after scaling: the parents' scales multiply.
        const float largest = physics_limits::kBoxSize.highest * 0.5f;
        Vector3 h = Abs(Scale(box->size, scale)) * 0.5f;
        h = {std::clamp(h.x, kThinnest, largest), std::clamp(h.y, kThinnest, largest), std::clamp(h.z, kThinnest, largest)};
        auto shape = std::make_unique<btBoxShape>(ToBt(h));
        float thinnest = std::min({h.x, h.y, h.z});
        if (thinnest < 2.0f * kBoxMargin) shape->setMargin(thinnest * 0.5f);  // margin inside the box
        half = h;
        volume = 8.0f * h.x * h.y * h.z;
        return shape;
    }
    const MeshCollider* mesh = WorldImpl::AsMesh(c.component);
    const auto& verts = mesh->vertices();
    const auto& tris = mesh->triangles();
    if (verts.empty() || tris.size() < 3) return nullptr;
    if (onBody) {
        // Bullet's triangle meshes are static only: a mesh on a body is its convex hull.
        auto hull = std::make_unique<btConvexHullShape>();
        Vector3 lo = Scale(verts[0], scale), hi = lo;
        for (const Vector3& v : verts) {
            Vector3 p = Scale(v, scale);
            hull->addPoint(ToBt(p), false);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        hull->recalcLocalAabb();
        half = (hi - lo) * 0.5f;
        volume = std::max(8.0f * half.x * half.y * half.z, 1e-6f);
        return hull;
    }
    c.meshVertices.clear();
    c.meshVertices.reserve(verts.size() * 3);
    for (const Vector3& v : verts) {
        Vector3 p = Scale(v, scale);
        c.meshVertices.insert(c.meshVertices.end(), {p.x, p.y, p.z});
    }
    c.meshIndices = tris;
    c.meshArrays = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
        static_cast<int>(verts.size()), c.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
    half = {};
    volume = 0;
    // Its tree of triangles is built when a pair first holds it (NearWithMeshTrees).
    return std::make_unique<btBvhTriangleMeshShape>(c.meshArrays.get(), true, false);
}

/// Inertia of a solid box of full edges `2·half` about its centre, in its own frame.
btVector3 BoxInertia(float mass, const Vector3& half) {
    Vector3 e = half * 2.0f;
    return {mass / 12.0f * (e.y * e.y + e.z * e.z), mass / 12.0f * (e.x * e.x + e.z * e.z),
            mass / 12.0f * (e.x * e.x + e.y * e.y)};
}

Vector3 BoxCenter(const ColliderRec& c, const Vector3& scale) {
    if (const BoxCollider* box = WorldImpl::AsBox(c.component)) return Scale(box->center, scale);
    return {};
}

}  // namespace

bool UnitRotation(const Quaternion& q, Quaternion& out) {
    if (!physics_input::IsFinite(q)) return false;
    // The float form the world always used, while it holds: the same races, frame for frame.
    const float m2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (std::isfinite(m2) && m2 > 1e-20f) {
        out = q.normalized();
        return true;
    }
    // A length that over- or underflows a float's square.
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double m = std::sqrt(x * x + y * y + z * z + w * w);
    if (!(m > 1e-12)) return false;
    out = {static_cast<float>(x / m), static_cast<float>(y / m), static_cast<float>(z / m), static_cast<float>(w / m)};
    return true;
}

bool UsablePose(const Vector3& position, const Quaternion& rotation) {
    Quaternion unit;
    return physics_input::IsFinite(position) && UnitRotation(rotation, unit);
}

bool PutBackBadLocalPose(Transform& t, const LocalPose& good, bool& logged, std::string_view what) {
    Quaternion unit;
    if (physics_input::IsFinite(t.localPosition) && UnitRotation(t.localRotation, unit) &&
        UsableScale(t.localScale)) {
        // Finite but absurd: a position clamped, a rotation of the wrong length made unit.
        t.localPosition = physics_input::Clamped(t.localPosition, physics_limits::kPosition);
        const Quaternion& q = t.localRotation;
        if (std::abs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1.0f) > 0.01f) t.localRotation = unit;
        return false;
    }
    physics_input::LogRefusal(logged, what, t.gameObject().name,
                              physics_input::Describe(t.localPosition) + " " + physics_input::Describe(t.localRotation) +
                                  " " + physics_input::Describe(t.localScale),
                              "put back its last pose");
    t.localPosition = good.position;
    t.localRotation = good.rotation;
    t.localScale = good.scale;
    return true;
}

namespace {

/// The pose a collider was last built at, or the plain one before it was ever built.
LocalPose SeenPose(const ColliderRec& c) {
    return c.posed ? LocalPose{c.seenLocalPosition, c.seenLocalRotation, c.seenLocalScale} : LocalPose{};
}

}  // namespace

bool WorldImpl::PutBackColliderPose(ColliderRec& c) {
    Transform& t = c.component->transform();
    // A collider on its body's own object has the body's pose, which the body puts back.
    if (c.body && &t == &c.body->component->transform()) return false;
    return PutBackBadLocalPose(t, SeenPose(c), c.refusedPose, "collider pose");
}

BodyRec* WorldImpl::BodyAbove(const Transform& t) const {
    for (const Transform* p = &t; p; p = p->parent()) {
        if (auto* rb = p->gameObject().GetComponent<Rigidbody>(); rb && rb->rec_) return rb->rec_;
    }
    return nullptr;
}

void WorldImpl::ResolveAttachments() {
    for (auto& cp : colliders) {
        ColliderRec& c = *cp;
        BodyRec* now = BodyAbove(c.component->transform());
        if (now == c.body) continue;
        if (c.body) {
            std::replace(c.body->solids.begin(), c.body->solids.end(), &c, static_cast<ColliderRec*>(nullptr));
            std::erase(c.body->triggers, &c);
            c.body->shapeDirty = true;
        }
        RemoveStatic(c);
        ForgetOverlaps(c.serial);
        c.body = now;
        c.active = false;  // SyncBodies adds it where it belongs now
    }
    for (WheelCollider* w : wheels) {
        BodyRec* b = BodyAbove(w->transform());
        w->body_ = b ? b->component : nullptr;
    }
}

bool WorldImpl::ColliderChanged(const ColliderRec& c) const {
    const Transform& t = c.component->transform();
    // A collider on the body's own object moves with the body; only its offsets count.
    const bool poseCounts = !c.body || &t != &c.body->component->transform();
    // The same bits are the same pose (what was seen is never NaN); other bits may still be
    // equal floats (−0 and 0), which the exact test below settles.
    const bool sameBits = std::memcmp(&t.localPosition, &c.seenLocalPosition, sizeof(Vector3)) == 0 &&
                          std::memcmp(&t.localRotation, &c.seenLocalRotation, sizeof(Quaternion)) == 0 &&
                          std::memcmp(&t.localScale, &c.seenLocalScale, sizeof(Vector3)) == 0;
    if (poseCounts && (t.parent() != c.seenParent ||
                       (!sameBits && (t.localPosition != c.seenLocalPosition || !(t.localRotation == c.seenLocalRotation) ||
                                      t.localScale != c.seenLocalScale))))
        return true;
    if (c.component->isTrigger != c.seenTrigger) return true;
    if (const BoxCollider* box = AsBox(c.component))
        return box->center.value() != c.seenCenter || box->size.value() != c.seenSize;
    return AsMesh(c.component)->revision() != c.seenMeshRevision;
}

void WorldImpl::NoteBuilt(ColliderRec& c) {
    const Transform& t = c.component->transform();
    c.seenLocalPosition = t.localPosition;
    c.seenLocalRotation = t.localRotation;
    c.seenLocalScale = t.localScale;
    c.seenParent = t.parent();
    c.seenTrigger = c.component->isTrigger;
    c.posed = true;
    if (const BoxCollider* box = AsBox(c.component)) {
        c.seenCenter = box->center;
        c.seenSize = box->size;
    } else {
        c.seenMeshRevision = AsMesh(c.component)->revision();
    }
}

void WorldImpl::BuildStatic(ColliderRec& c) {
    Transform& t = c.component->transform();
    PutBackColliderPose(c);
    const Vector3 scale = LossyScale(t);
    const Vector3 position = t.position();
    Quaternion rot;
    if (!UnitRotation(t.rotation(), rot) || !physics_input::IsFinite(position) || !UsableScale(scale)) {
        // A parent holds the bad value: the collider stays as it was last built.
        physics_input::LogRefusal(c.refusedPose, "collider pose", t.gameObject().name, physics_input::Describe(position),
                                  "kept its last shape");
        return;
    }
    RemoveStatic(c);
    NoteBuilt(c);
    // A collider the grids cannot hold stays out of the world, named in one line: a bad mesh
    // from a file must not stop the game.
    auto refuse = [&](const std::string& why) {
        Log::Write("physics: the static collider of \"" + c.component->gameObject().name + "\" is left out: " + why);
        RemoveStatic(c);
    };
    if (const MeshCollider* mesh = AsMesh(c.component))
        for (const Vector3& v : mesh->vertices())
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                return refuse("a mesh vertex is not a finite point");
    float volume = 0;
    c.shape = MakeShape(c, scale, false, c.halfExtents, volume);
    if (!c.shape) return;
    const bool trigger = c.component->isTrigger;
    c.object = std::make_unique<btCollisionObject>();
    c.object->setCollisionShape(c.shape.get());
    c.object->setWorldTransform(btTransform(ToBt(rot), ToBt(position + rot * BoxCenter(c, scale))));
    c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    c.object->setUserPointer(&c);
    c.object->setUserIndex(static_cast<int>(OwnerKind::StaticCollider));
    btVector3 lo, hi;
    c.shape->getAabb(c.object->getWorldTransform(), lo, hi);
    if (Status held = StaticGrid::Holds(lo, hi); !held) return refuse(held.error());
    if (!c.meshIndices.empty()) {
        // The ray grid takes the triangles where they stand in the world.
        const btTransform& pose = c.object->getWorldTransform();
        std::vector<btScalar> world(c.meshVertices.size());
        for (size_t i = 0; i + 2 < world.size(); i += 3) {
            const btVector3 v = pose(btVector3(c.meshVertices[i], c.meshVertices[i + 1], c.meshVertices[i + 2]));
            world[i] = v.x();
            world[i + 1] = v.y();
            world[i + 2] = v.z();
        }
        Result<std::unique_ptr<MeshRayGrid>> grid = MeshRayGrid::Make(world, c.meshIndices);
        if (!grid) return refuse(grid.error());
        c.rayGrid = std::move(*grid);
    }
    const int group = trigger ? kGroupStaticTrigger : kGroupStatic;
    const int mask = trigger ? (kGroupDynamic | kGroupKinematic | kGroupBodyTrigger) : (kGroupDynamic | kGroupBodyTrigger);
    world->addCollisionObject(c.object.get(), group, mask);
    if (const btBroadphaseProxy* proxy = c.object->getBroadphaseHandle())
        if (Status filed = staticGrid.Insert(c, proxy->m_aabbMin, proxy->m_aabbMax, trigger); !filed)
            return refuse(filed.error());
    // Asleep: never re-bounded, never woken; moving bodies still collide with it.
    c.object->forceActivationState(ISLAND_SLEEPING);
}

void WorldImpl::RemoveStatic(ColliderRec& c) {
    staticGrid.Remove(c);
    if (c.object) {
        if (c.object->getBroadphaseHandle()) world->removeCollisionObject(c.object.get());
        c.object.reset();
    }
    c.shape.reset();
    c.rayGrid.reset();
    c.meshArrays.reset();
    c.meshVertices.clear();
    c.meshIndices.clear();
}

void WorldImpl::SyncBodies() {
    // Every collider is polled every step, and what it takes sits in three places on the heap
    // (the record, the component, its object): fetched a few colliders ahead, the loads of one
    // overlap the work on another instead of waiting in turn.
    constexpr size_t kRecordsAhead = 8, kObjectsAhead = 4;
    const size_t count = colliders.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kRecordsAhead < count) __builtin_prefetch(colliders[i + kRecordsAhead].get());
        if (i + kObjectsAhead < count) {
            const ColliderRec& ahead = *colliders[i + kObjectsAhead];
            __builtin_prefetch(ahead.component);
            __builtin_prefetch(ahead.owner);
            __builtin_prefetch(&ahead.owner->transform());
        }
        ColliderRec& c = *colliders[i];
        const bool want = c.component->isActiveAndEnabled() && (!c.body || c.body->component->isActiveAndEnabled());
        // A pose put back is no change: the world stays exactly as it was.
        if (want && c.active && ColliderChanged(c) && !(PutBackColliderPose(c) && !ColliderChanged(c))) {
            if (c.body)
                c.body->shapeDirty = true;
            else
                BuildStatic(c);
        }
        if (want == c.active) continue;
        c.active = want;
        if (!want) ForgetOverlaps(c.serial);
        if (c.body)
            c.body->shapeDirty = true;
        else if (want)
            BuildStatic(c);
        else
            RemoveStatic(c);
    }
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        Rigidbody& rb = *b.component;
        if (!rb.isActiveAndEnabled()) {
            if (b.inWorld) {
                RemoveBodyFromWorld(b);
                ForgetOverlaps(b.serial);
            }
            continue;
        }
        if (rb.mass.value() != b.appliedMass || rb.isKinematic != b.appliedKinematic) b.shapeDirty = true;
        if (b.shapeDirty)
            RebuildBody(b);
        else if (!b.inWorld)
            AddBodyToWorld(b);
        ApplyBodyFields(b);
        TeleportIfMoved(b);
    }
}

void WorldImpl::RebuildBody(BodyRec& b) {
    Rigidbody& rb = *b.component;
    Transform& bt = rb.transform();
    if (!PutBackBadPose(b)) return;
    const Vector3 rawPos = bt.position();
    const Quaternion rawRot = bt.rotation();
    Quaternion bodyRot;
    UnitRotation(rawRot, bodyRot);
    const Quaternion invBodyRot = bodyRot.inverse();
    RemoveBodyFromWorld(b);
    for (ColliderRec* t : b.triggers) RemoveStatic(*t);
    b.triggers.clear();

    struct Part {
        ColliderRec* rec;
        std::unique_ptr<btCollisionShape> shape;
        btTransform local;  // in the body object's frame
        Vector3 half;
        float volume;
    };
    std::vector<Part> solids;
    for (auto& cp : colliders) {
        ColliderRec& c = *cp;
        if (c.body != &b || !c.active) continue;
        Transform& ct = c.component->transform();
        Quaternion relRot;
        Vector3 relPos;
        if (&ct != &bt) {
            PutBackColliderPose(c);
            Quaternion rot;
            const Vector3 at = ct.position();
            if (!UnitRotation(ct.rotation(), rot) || !physics_input::IsFinite(at) || !UsableScale(LossyScale(ct))) {
                // A plain object between the collider and its body holds the bad value.
                physics_input::LogRefusal(c.refusedPose, "collider pose", ct.gameObject().name,
                                          physics_input::Describe(at), "left it out of its body");
                continue;
            }
            relRot = (invBodyRot * rot).normalized();
            relPos = invBodyRot * (at - rawPos);
        }
        const Vector3 scale = LossyScale(ct);
        if (!UsableScale(scale)) continue;
        Part p{&c, nullptr, {}, {}, 0};
        p.shape = MakeShape(c, scale, true, p.half, p.volume);
        NoteBuilt(c);
        if (!p.shape) continue;
        p.local = btTransform(ToBt(relRot), ToBt(relPos + relRot * BoxCenter(c, scale)));
        if (c.component->isTrigger) {
            c.shape = std::move(p.shape);
            c.halfExtents = p.half;
            c.bodyLocal = p.local;  // shifted by the centre of mass below
            b.triggers.push_back(&c);
        } else {
            solids.push_back(std::move(p));
        }
    }

    // Centre of mass: set by game code, or the volume-weighted centre of the solid parts.
    Vector3 com;
    if (rb.centerOfMassSet_) {
        com = rb.centerOfMass_;
    } else {
        float total = 0;
        Vector3 sum;
        for (const Part& p : solids) {
            sum += FromBt(p.local.getOrigin()) * p.volume;
            total += p.volume;
        }
        if (total > 0) com = sum / total;
    }
    const float mass = rb.mass;

    // Inertia about the centre of mass along the object's axes: each part's box inertia,
    // turned into the body frame and moved by the parallel-axis rule. Products of inertia are
    // left out, so the principal axes are the object's axes.
    float totalVolume = 0;
    for (const Part& p : solids) totalVolume += p.volume;
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    b.solids.clear();
    b.solidHalfExtents.clear();
    b.solidIsBox.clear();
    for (Part& p : solids) {
        p.local.setOrigin(p.local.getOrigin() - ToBt(com));
        const float m = totalVolume > 0 ? mass * p.volume / totalVolume : 0.0f;
        const btVector3 box = BoxInertia(m, p.half);
        const btMatrix3x3& r = p.local.getBasis();
        btMatrix3x3 local = r.scaled(box) * r.transpose();
        const btVector3 d = p.local.getOrigin();
        // d·d − x², as the world always had it, unless it cancels to nothing (or below) far along
        // one axis: then the sum of the other two squares.
        const btScalar xx = d.x() * d.x(), yy = d.y() * d.y(), zz = d.z() * d.z(), dd = d.dot(d);
        auto across = [dd](btScalar own, btScalar others) { return dd - own >= 0.5f * others ? dd - own : others; };
        btMatrix3x3 shift(across(xx, yy + zz), -d.x() * d.y(), -d.x() * d.z(),  //
                          -d.y() * d.x(), across(yy, xx + zz), -d.y() * d.z(),  //
                          -d.z() * d.x(), -d.z() * d.y(), across(zz, xx + yy));
        for (int i = 0; i < 3; ++i) inertia[i] += local[i] + shift[i] * m;
        compound->addChildShape(p.local, p.shape.get());
        b.solids.push_back(p.rec);
        b.solidHalfExtents.push_back(p.half);
        b.solidIsBox.push_back(AsBox(p.rec->component) != nullptr);
        shapes.push_back(std::move(p.shape));
    }
    btVector3 diag(inertia[0][0], inertia[1][1], inertia[2][2]);
    if (solids.empty()) diag = btVector3(1, 1, 1) * (0.1f * mass);  // a body with no shape: a 0.5 m ball
    constexpr float kSmallestInertia = 1e-4f;  // (kg·m²)
    // (kg·m²) Bullet's gyroscopic step inverts a matrix of inertia times spin: past this its
    // determinant overflows a float and the body's spin turns NaN.
    constexpr float kLargestInertia = 1e12f;
    // The same step's Newton update diverges when one axis is far lighter than another (a
    // centre of mass put far along one axis): no axis below this share of the heaviest.
    constexpr float kLightestAxisShare = 1e-3f;
    diag.setMin(btVector3(kLargestInertia, kLargestInertia, kLargestInertia));
    const float floor = std::max(kSmallestInertia, diag.maxAxis() >= 0 ? diag[diag.maxAxis()] * kLightestAxisShare : 0.0f);
    diag.setMax(btVector3(floor, floor, floor));

    btRigidBody& body = *b.body;
    body.setCollisionShape(solids.empty() ? static_cast<btCollisionShape*>(emptyShape.get()) : compound.get());
    b.compound = solids.empty() ? nullptr : std::move(compound);
    b.childShapes = std::move(shapes);
    if (rb.isKinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(mass, diag);
    }
    b.centerOfMass = com;
    const btTransform comWorld(ToBt(bodyRot), ToBt(rawPos + bodyRot * com));
    body.setCenterOfMassTransform(comWorld);
    body.updateInertiaTensor();
    for (ColliderRec* t : b.triggers) {
        t->bodyLocal.setOrigin(t->bodyLocal.getOrigin() - ToBt(com));
        t->object = std::make_unique<btCollisionObject>();
        t->object->setCollisionShape(t->shape.get());
        t->object->setWorldTransform(comWorld * t->bodyLocal);
        t->object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
        t->object->setUserPointer(t);
        t->object->setUserIndex(static_cast<int>(OwnerKind::BodyTrigger));
        t->object->setIgnoreCollisionCheck(&body, true);
    }
    b.appliedMass = mass;
    b.appliedKinematic = rb.isKinematic;
    b.appliedGravity = !rb.useGravity;  // re-applied below
    b.syncedPosition = rawPos;
    b.syncedRotation = rawRot;
    b.shapeDirty = false;
    CacheSolidPoses(b);
    AddBodyToWorld(b);
}

void WorldImpl::CacheSolidPoses(BodyRec& b) {
    const btTransform& com = b.body->getCenterOfMassTransform();
    b.solidWorld.resize(b.solids.size());
    for (size_t i = 0; i < b.solids.size(); ++i) b.solidWorld[i] = com * b.compound->getChildTransform(static_cast<int>(i));
}

void WorldImpl::AddBodyToWorld(BodyRec& b) {
    if (b.inWorld) return;
    const bool kinematic = b.component->isKinematic;
    const int group = kinematic ? kGroupKinematic : kGroupDynamic;
    const int mask = kinematic ? (kGroupDynamic | kGroupStaticTrigger | kGroupBodyTrigger) : -1;
    if (!b.component->useGravity) b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    world->addRigidBody(b.body.get(), group, mask);
    // Wheels push the body every step; a sleeping car would ignore its motor.
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    for (ColliderRec* t : b.triggers) {
        world->addCollisionObject(t->object.get(), kGroupBodyTrigger, -1);
        t->object->forceActivationState(DISABLE_DEACTIVATION);
    }
    b.inWorld = true;
    b.appliedGravity = !b.component->useGravity;  // re-applied by ApplyBodyFields
}

void WorldImpl::RemoveBodyFromWorld(BodyRec& b) {
    if (!b.inWorld) return;
    for (ColliderRec* t : b.triggers)
        if (t->object && t->object->getBroadphaseHandle()) world->removeCollisionObject(t->object.get());
    world->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void WorldImpl::ApplyBodyFields(BodyRec& b) {
    Rigidbody& rb = *b.component;
    if (rb.drag.value() != b.appliedDrag || rb.angularDrag.value() != b.appliedAngularDrag) {
        // Bullet keeps (1 − d)^dt of the velocity per step: d = 1 − e^−drag is a decay at `drag` per second.
        b.body->setDamping(1.0f - std::exp(-rb.drag.value()), 1.0f - std::exp(-rb.angularDrag.value()));
        b.appliedDrag = rb.drag;
        b.appliedAngularDrag = rb.angularDrag;
    }
    if (rb.useGravity != b.appliedGravity) {
        if (rb.useGravity) {
            b.body->setFlags(b.body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(world->getGravity());
        } else {
            b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(btVector3(0, 0, 0));
        }
        b.appliedGravity = rb.useGravity;
    }
}

btTransform WorldImpl::BodyObjectPose(const BodyRec& b) const {
    const btTransform& com = b.body->getCenterOfMassTransform();
    return btTransform(com.getBasis(), com.getOrigin() - com.getBasis() * ToBt(b.centerOfMass));
}

bool WorldImpl::PutBackBadPose(BodyRec& b) {
    Transform& t = b.component->transform();
    const Vector3 position = t.position();
    if (UsablePose(position, t.rotation())) {
        const Vector3 inRange = physics_input::Clamped(position, physics_limits::kPosition);
        if (inRange != position) t.SetPosition(inRange);
        return true;
    }
    physics_input::LogRefusal(b.component->refused_.pose, "Rigidbody pose", t.gameObject().name,
                              physics_input::Describe(t.position()) + " " + physics_input::Describe(t.rotation()),
                              "put back where the body was");
    t.SetPositionAndRotation(b.syncedPosition, b.syncedRotation);
    // A plain parent with a bad pose leaves the body where it is in the world.
    return UsablePose(t.position(), t.rotation());
}

void WorldImpl::TeleportIfMoved(BodyRec& b) {
    Transform& t = b.component->transform();
    if (t.position() == b.syncedPosition && t.rotation() == b.syncedRotation) return;
    if (!PutBackBadPose(b)) return;
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    if (p == b.syncedPosition && q == b.syncedRotation) return;
    Quaternion qn;
    UnitRotation(q, qn);
    const btTransform com(ToBt(qn), ToBt(p + qn * b.centerOfMass));
    if (b.component->isKinematic)
        b.body->setWorldTransform(com);  // Bullet takes the move as the body's velocity
    else
        b.body->setCenterOfMassTransform(com);  // a teleport: velocity stays as it was
    world->updateSingleAabb(b.body.get());
    for (ColliderRec* tr : b.triggers) {
        tr->object->setWorldTransform(com * tr->bodyLocal);
        world->updateSingleAabb(tr->object.get());
    }
    b.syncedPosition = p;
    b.syncedRotation = q;
    CacheSolidPoses(b);
    for (WheelCollider* w : wheels)
        if (w->body_ == b.component) w->anchored_ = false;
}

bool WorldImpl::PutBackIfLost(BodyRec& b) {
    const btRigidBody& body = *b.body;
    const btTransform& com = body.getCenterOfMassTransform();
    const btMatrix3x3& m = com.getBasis();
    const btVector3 sum = com.getOrigin() + m[0] + m[1] + m[2] + body.getLinearVelocity() + body.getAngularVelocity();
    if (std::isfinite(sum.x()) && std::isfinite(sum.y()) && std::isfinite(sum.z())) return false;
    Rigidbody& rb = *b.component;
    physics_input::LogRefusal(rb.refused_.lost, "Rigidbody step", rb.gameObject().name, "NaN",
                              "put back at rest where it was before the step");
    Quaternion rot;
    if (!UnitRotation(b.syncedRotation, rot)) rot = Quaternion::identity();
    btRigidBody& moved = *b.body;
    moved.setCenterOfMassTransform(btTransform(ToBt(rot), ToBt(b.syncedPosition + rot * b.centerOfMass)));
    moved.setLinearVelocity(btVector3(0, 0, 0));
    moved.setAngularVelocity(btVector3(0, 0, 0));
    moved.clearForces();
    // Bullet takes a body whose bounds overflowed out of the simulation; it is sound again.
    moved.forceActivationState(DISABLE_DEACTIVATION);
    world->updateSingleAabb(&moved);
    for (WheelCollider* w : wheels)
        if (w->body_ == b.component) w->anchored_ = false;
    return true;
}

void WorldImpl::WriteBack() {
    for (auto& bp : bodies) {
        BodyRec& b = *bp;
        if (!b.inWorld) continue;
        PutBackIfLost(b);
        CacheSolidPoses(b);
        if (b.component->isKinematic) continue;
        const btTransform pose = BodyObjectPose(b);
        Transform& t = b.component->transform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        // As read back, so that only a move by game code differs next step.
        b.syncedPosition = t.position();
        b.syncedRotation = t.rotation();
        if (b.triggers.empty()) continue;
        const btTransform& com = b.body->getCenterOfMassTransform();
        for (ColliderRec* tr : b.triggers) {
            tr->object->setWorldTransform(com * tr->bodyLocal);
            world->updateSingleAabb(tr->object.get());
        }
    }
}

}  // namespace torvex::physics_internal
