#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/internal/world_impl.h"

namespace torvex {

using physics_internal::BodyRec;
using physics_internal::ColliderRec;
using physics_internal::FromBt;
using physics_internal::ToBt;
using physics_internal::WorldImpl;

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(&scene), impl_(std::make_unique<WorldImpl>(scene)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::FixedStep(float dt) {
    // A step that is not finite or does not go forward is not taken at all.
    if (!(dt > 0.0f) || !std::isfinite(dt)) {
        physics_input::LogRefusal(impl_->refusedStep, physics_limits::kTimeStep.name, {}, physics_input::Describe(dt),
                                  "took no step");
        return;
    }
    impl_->Step(physics_input::Clamped(dt, physics_limits::kTimeStep));
}

Vector3 PhysicsWorld::gravity() const { return FromBt(impl_->world->getGravity()); }

void PhysicsWorld::SetGravity(const Vector3& g) {
    Vector3 taken;
    if (!physics_input::Take(g, physics_limits::kGravity, impl_->refusedGravity, {}, taken)) return;
    impl_->world->setGravity(ToBt(taken));
    for (auto& b : impl_->bodies) b->appliedGravity = !b->component->useGravity;  // re-applied next step
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           QueryTriggers triggers) {
    // Far enough for any circuit, near enough to keep float precision along the ray.
    constexpr float kLongestRay = 100000.0f;  // (m)
    if (!physics_input::IsFinite(origin) || !physics_input::IsFinite(direction) || std::isnan(maxDistance)) {
        physics_input::LogRefusal(impl_->refusedRay, "Physics.Raycast", {},
                                  physics_input::Describe(origin) + " " + physics_input::Describe(direction) + " " +
                                      physics_input::Describe(maxDistance),
                                  "hit nothing");
        return false;
    }
    // A very long or very short direction is scaled first, so that it keeps its way; any other
    // is normalised as it always was, for the same races frame for frame.
    const float square = direction.sqrMagnitude();
    const float largest = std::max({std::abs(direction.x), std::abs(direction.y), std::abs(direction.z)});
    const Vector3 dir = std::isfinite(square) && square > 1e-20f ? direction.normalized()
                        : largest > 0.0f                       ? (direction / largest).normalized()
                                                               : Vector3::zero();
    if (dir.sqrMagnitude() == 0.0f || !(maxDistance > 0.0f)) return false;
    float length = std::min(maxDistance, kLongestRay);
    // Rays see the world as the last step left it (plus whatever joined since): a Transform
    // moved by hand is picked up by the next step.
    if (impl_->structureDirty) impl_->Sync();
    const btVector3 from = ToBt(origin);
    const btVector3 unit = ToBt(dir);
    physics_internal::RayResult r;
    if (!impl_->Raycast(from, unit, length, triggers == QueryTriggers::Collide, nullptr, r)) return false;
    impl_->FillHit(from, unit, length, r, hit);
    return true;
}

int64_t PhysicsWorld::stepCount() const { return impl_->steps; }

namespace physics_internal {

namespace {

/// Bullet's own near callback, with a static mesh's tree of triangles built the first time a
/// pair holds the mesh: only the pairs' collisions walk it (rays have the mesh's own grid), and
/// many of a circuit's road pieces never meet a car's shape, only its wheels' rays. The tree is
/// the one the shape would have built when made, from the same triangles.
void NearWithMeshTrees(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    for (const btBroadphaseProxy* proxy : {pair.m_pProxy0, pair.m_pProxy1}) {
        btCollisionShape* shape = static_cast<btCollisionObject*>(proxy->m_clientObject)->getCollisionShape();
        if (shape->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) continue;
        auto* mesh = static_cast<btBvhTriangleMeshShape*>(shape);
        if (!mesh->getOptimizedBvh()) mesh->buildOptimizedBvh();
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

WorldImpl::WorldImpl(Scene& s) : scene(&s) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    dispatcher->setNearCallback(NearWithMeshTrees);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(btVector3(0, -9.81f, 0));
    // Static objects sleep and keep their bounds; only moving things are re-bounded each step.
    world->setForceUpdateAllAabbs(false);
    emptyShape = std::make_unique<btEmptyShape>();
}

WorldImpl::~WorldImpl() {
    // Components normally leave before the scene's systems go; whatever is left goes here.
    for (auto& b : bodies) {
        RemoveBodyFromWorld(*b);
        if (b->component) b->component->rec_ = nullptr;
    }
    for (auto& c : colliders) {
        if (c->object) world->removeCollisionObject(c->object.get());
        if (c->component) c->component->rec_ = nullptr;
    }
    for (WheelCollider* w : wheels) w->registered_ = false;
}

void WorldImpl::Add(Collider& c) {
    auto rec = std::make_unique<ColliderRec>();
    rec->component = &c;
    rec->owner = &c.gameObject();
    rec->serial = nextSerial++;
    c.rec_ = rec.get();
    colliders.push_back(std::move(rec));
    structureDirty = true;
}

void WorldImpl::Remove(Collider& c) {
    ColliderRec* rec = c.rec_;
    if (!rec) return;
    ForgetOverlaps(rec->serial);
    if (BodyRec* b = rec->body) {
        std::replace(b->solids.begin(), b->solids.end(), rec, static_cast<ColliderRec*>(nullptr));
        std::erase(b->triggers, rec);
        b->shapeDirty = true;
    }
    RemoveStatic(*rec);
    c.rec_ = nullptr;
    std::erase_if(colliders, [rec](const auto& p) { return p.get() == rec; });
    structureDirty = true;
}

void WorldImpl::Add(Rigidbody& rb) {
    auto rec = std::make_unique<BodyRec>();
    rec->component = &rb;
    rec->serial = nextSerial++;
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass, nullptr, emptyShape.get());
    rec->body = std::make_unique<btRigidBody>(info);
    rec->body->setUserPointer(rec.get());
    rec->body->setUserIndex(static_cast<int>(OwnerKind::Body));
    rec->body->setLinearVelocity(ToBt(rb.velocity_));
    rec->body->setAngularVelocity(ToBt(rb.angularVelocity_));
    rb.rec_ = rec.get();
    bodies.push_back(std::move(rec));
    structureDirty = true;
}

void WorldImpl::Remove(Rigidbody& rb) {
    BodyRec* rec = rb.rec_;
    if (!rec) return;
    ForgetOverlaps(rec->serial);
    RemoveBodyFromWorld(*rec);
    for (auto& c : colliders) {
        if (c->body != rec) continue;
        ForgetOverlaps(c->serial);
        RemoveStatic(*c);
        c->body = nullptr;
        c->active = false;
    }
    for (WheelCollider* w : wheels)
        if (w->body_ == &rb) w->body_ = nullptr;
    rb.velocity_ = FromBt(rec->body->getLinearVelocity());
    rb.angularVelocity_ = FromBt(rec->body->getAngularVelocity());
    rb.rec_ = nullptr;
    std::erase_if(bodies, [rec](const auto& p) { return p.get() == rec; });
    structureDirty = true;
}

void WorldImpl::Add(WheelCollider& w) {
    wheels.push_back(&w);
    wheelScratch.clear();  // by index: cached frames start over
    w.registered_ = true;
    structureDirty = true;
}

void WorldImpl::Remove(WheelCollider& w) {
    std::erase(wheels, &w);
    wheelScratch.clear();
    w.registered_ = false;
    w.body_ = nullptr;
}

void WorldImpl::Sync() {
    if (structureDirty) {
        structureDirty = false;
        ResolveAttachments();
    }
    SyncBodies();
}

void WorldImpl::Step(float dt) {
    Sync();
    StepWheels(dt);
    // One step of exactly dt: no sub-steps, no interpolation.
    world->stepSimulation(dt, 0, dt);
    WriteBack();
    UpdateOverlaps();
    ++steps;
}

}  // namespace physics_internal
}  // namespace torvex
