// Ray casts. The static grid and the list of bodies give the candidates, each tried first by
// its broadphase bounds; boxes are tested exactly here (a ray that starts inside a box does not
// hit it), static meshes by their own triangle grids, hulls by Bullet.

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/physics/internal/world_impl.h"

namespace torvex::physics_internal {

namespace {

/// Exact ray-box test in the box's frame over the segment from..to (fraction 0..1). A segment
/// starting inside the box misses it.
bool RayBox(const btTransform& box, const Vector3& half, const btVector3& from, const btVector3& to, btScalar& fraction,
            btVector3& normal) {
    const btVector3 o = box.invXform(from);
    const btScalar h[3] = {half.x, half.y, half.z};
    // Starting inside (a sensor in its own car) is the common miss: no division for it.
    if (std::abs(o[0]) <= h[0] && std::abs(o[1]) <= h[1] && std::abs(o[2]) <= h[2]) return false;
    const btVector3 d = (to - from) * box.getBasis();  // basisᵀ · (to − from)
    btScalar enter = -1, exit = 1e30f;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        const btScalar inv = 1.0f / d[i];
        btScalar t0 = (-h[i] - o[i]) * inv;
        btScalar t1 = (h[i] - o[i]) * inv;
        btScalar s = -1;  // entering through the −i face
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > enter) {
            enter = t0;
            axis = i;
            side = s;
        }
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    if (axis < 0 || enter < 0 || enter > 1) return false;  // inside, behind, or beyond the end
    btVector3 n(0, 0, 0);
    n[axis] = side;
    fraction = enter;
    normal = box.getBasis() * n;
    return true;
}

struct RayQuery {
    RayQuery(const btVector3& f, const btVector3& dir, btScalar length, const btCollisionObject* skip)
        : from(f), to(f + dir * length), ignore(skip) {
        segment.from = from;
        segment.to = to;
        segment.length = length;
        for (int i = 0; i < 3; ++i) {
            segment.inverseDir[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
            segment.signs[i] = segment.inverseDir[i] < 0.0f;
        }
    }

    /// Tests `obj` if the ray crosses its broadphase bounds. Which triggers a ray looks at
    /// is the caller's choice.
    void Consider(const btCollisionObject* obj) {
        const btBroadphaseProxy* proxy = obj->getBroadphaseHandle();
        if (!proxy || obj == ignore) return;
        if (StaticGrid::Crosses(segment, proxy->m_aabbMin, proxy->m_aabbMax)) Test(obj);
    }

    void Test(const btCollisionObject* obj) {
        switch (static_cast<OwnerKind>(obj->getUserIndex())) {
            case OwnerKind::StaticCollider: {
                auto* c = static_cast<ColliderRec*>(obj->getUserPointer());
                if (c->halfExtents.x > 0)
                    TestBox(obj->getWorldTransform(), c->halfExtents, obj, c, nullptr);
                else if (c->rayGrid)
                    TestGrid(*c->rayGrid, obj, c);
                else
                    TestShape(obj->getWorldTransform(), obj->getCollisionShape(), obj, c, nullptr);
                break;
            }
            case OwnerKind::BodyTrigger: {
                auto* c = static_cast<ColliderRec*>(obj->getUserPointer());
                if (WorldImpl::AsBox(c->component))
                    TestBox(obj->getWorldTransform(), c->halfExtents, obj, c, c->body);
                else
                    TestShape(obj->getWorldTransform(), obj->getCollisionShape(), obj, c, c->body);
                break;
            }
            case OwnerKind::Body: {
                auto* b = static_cast<BodyRec*>(obj->getUserPointer());
                if (!b->compound) break;
                for (size_t i = 0; i < b->solids.size(); ++i) {
                    ColliderRec* c = b->solids[i];
                    if (!c) continue;
                    const btTransform& child = b->solidWorld[i];
                    if (b->solidIsBox[i])
                        TestBox(child, b->solidHalfExtents[i], obj, c, b);
                    else
                        TestShape(child, b->compound->getChildShape(static_cast<int>(i)), obj, c, b);
                }
                break;
            }
        }
    }

    void TestBox(const btTransform& pose, const Vector3& half, const btCollisionObject* obj, ColliderRec* c,
                 BodyRec* b) {
        btScalar f;
        btVector3 n;
        if (RayBox(pose, half, from, to, f, n) && f < best.fraction) Take(f, n, obj, c, b);
    }

    void TestGrid(const MeshRayGrid& grid, const btCollisionObject* obj, ColliderRec* c) {
        btScalar f = best.fraction;
        btVector3 n;
        if (grid.Raycast(from, to, f, n)) Take(f, n, obj, c, nullptr);
    }

    void TestShape(const btTransform& pose, const btCollisionShape* shape, const btCollisionObject* obj,
                   ColliderRec* c, BodyRec* b) {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        cb.m_closestHitFraction = best.fraction;
        // Only hulls come here: the poses are not worth building for every ray.
        const btTransform fromPose(btMatrix3x3::getIdentity(), from), toPose(btMatrix3x3::getIdentity(), to);
        btCollisionWorld::rayTestSingle(fromPose, toPose, const_cast<btCollisionObject*>(obj), shape, pose, cb);
        if (cb.hasHit() && cb.m_closestHitFraction < best.fraction) Take(cb.m_closestHitFraction, cb.m_hitNormalWorld, obj, c, b);
    }

    void Take(btScalar f, const btVector3& n, const btCollisionObject* obj, ColliderRec* c, BodyRec* b) {
        best.fraction = f;
        best.normal = n;
        best.object = obj;
        best.collider = c;
        best.body = b;
    }

    btVector3 from, to;
    StaticGrid::Ray segment;  // as the bounds tests take it
    const btCollisionObject* ignore;
    RayResult best;
};

}  // namespace

bool WorldImpl::Raycast(const btVector3& from, const btVector3& dir, btScalar length, bool hitTriggers,
                        const btCollisionObject* ignore, RayResult& out) {
    RayQuery ray(from, dir, length, ignore);
    // The grid has tried each one's bounds already.
    staticGrid.Near(ray.segment, hitTriggers, rayScratch);
    for (ColliderRec* c : rayScratch)
        if (c->object.get() != ignore) ray.Test(c->object.get());
    // Bodies and the triggers riding on them (but not on the ignored body): a few cars.
    for (const auto& b : bodies) {
        if (!b->inWorld) continue;
        ray.Consider(b->body.get());
        if (hitTriggers && b->body.get() != ignore)
            for (ColliderRec* t : b->triggers)
                if (t->object) ray.Consider(t->object.get());
    }
    if (!ray.best.collider) return false;
    out = ray.best;
    return true;
}

void WorldImpl::FillHit(const btVector3& from, const btVector3& dir, btScalar length, const RayResult& r,
                        RaycastHit& hit) const {
    Collider& c = *r.collider->component;
    hit.collider = &c;
    hit.rigidbody = r.body ? r.body->component : nullptr;
    hit.transform = &c.transform();
    hit.tag = c.gameObject().tag;
    hit.distance = length * r.fraction;
    hit.point = FromBt(from + dir * hit.distance);
    hit.normal = FromBt(r.normal.normalized());
}

}  // namespace torvex::physics_internal
