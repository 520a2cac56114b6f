// One physics step of five four-wheel cars lapping a 2 km closed road, with five sensor rays per
// car each step: through our wrapper (Scene, PhysicsWorld, Physics::Raycast) and with the same
// bodies, wheel model and rays written straight against Bullet. The wrapper's cost is the
// difference.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "floor_scene.h"

namespace {

using namespace torvex;
using namespace torvex::bench;

// Runs 360 warm-up steps, 6 s of simulated time, before the timed loop, so that the cars are
// measured rolling on the road and not dropping onto their wheels.
void BM_WrapperStep(benchmark::State& state) {
    auto world = std::make_unique<WrapperWorld>();
    for (int i = 0; i < 360; ++i) world->Step();  // settle and get going
    for (auto _ : state) world->Step();
    state.counters["hits/step"] = benchmark::Counter(world->hits(), benchmark::Counter::kAvgIterations);
    state.counters["speed"] = world->speed();
}
BENCHMARK(BM_WrapperStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// ---------------------------------------------------------------- (b) bare Bullet

/// The same tyre as the wrapper's, on Bullet's numbers.
struct BareWheel {
    btVector3 mount;  // top of travel, in the car's frame
    // Spin is in rad/s and carries over from step to step; motor and brake are torques, steer is
    // in degrees.
    float spin = 0, motor = 0, brake = 0, steer = 0;
    // The anchor means something only while this is true: it is the contact point at which the
    // wheel came to a hold.
    bool anchored = false;
    btVector3 anchor;
    // ray result of this step
    bool hit = false;
    // The direction vectors are set for every wheel each step, but point, normal and distance only
    // on a hit, so they are stale when `hit` is false.
    btVector3 point, normal, up, forward;
    float distance = 0;
};

float Curve(float slip, float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue) {
    const float x = std::abs(slip);
    if (x < extremumSlip) {
        const float t = x / extremumSlip;
        return extremumValue * t * (2 - t);
    }
    if (x < asymptoteSlip) {
        const float u = (x - extremumSlip) / (asymptoteSlip - extremumSlip);
        return extremumValue + (asymptoteValue - extremumValue) * u * u * (3 - 2 * u);
    }
    return asymptoteValue;
}

// Closest-hit ray that skips one body. Sensor and wheel rays both start inside the car's own box,
// so the car has to be left out of its own tests; the base class still applies the collision
// groups.
struct IgnoreOwnRay final : btCollisionWorld::ClosestRayResultCallback {
    IgnoreOwnRay(const btVector3& f, const btVector3& t, const btCollisionObject* own) : ClosestRayResultCallback(f, t), self(own) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != self && ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* self;
};

// The shapes and the body live on the heap because Bullet keeps raw pointers to them: moving a
// BareCar, or growing the vector that holds it, leaves those addresses unchanged.
struct BareCar {
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btBoxShape> box;
    std::unique_ptr<btRigidBody> body;
    std::array<BareWheel, 4> wheels;
    // Offset from the car's origin to its centre of mass, in the car's frame. Bullet places a body
    // by its centre of mass, so poses are converted with this both ways.
    btVector3 com;
    size_t hint;
    int grounded = 0;
};

class BareWorld {
public:
    BareWorld() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        world_.setGravity(btVector3(0, -9.81f, 0));
        // Bullet then refreshes bounds of active objects only; with the road put to sleep below,
        // its large mesh costs nothing here each step.
        world_.setForceUpdateAllAabbs(false);
        const Track& t = TheTrack();
        for (const Vector3& v : t.vertices) vertices_.insert(vertices_.end(), {v.x, v.y, v.z});
        indices_ = t.triangles;
        // Bullet reads these buffers in place, without a copy, so vertices_ and indices_ must not
        // change size after this point and must outlive the shape.
        arrays_ = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices_.size() / 3), indices_.data(),
                                                               3 * static_cast<int>(sizeof(int)), static_cast<int>(t.vertices.size()),
                                                               vertices_.data(), 3 * static_cast<int>(sizeof(btScalar)));
        roadShape_ = std::make_unique<btBvhTriangleMeshShape>(arrays_.get(), true);
        road_.setCollisionShape(roadShape_.get());
        road_.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // The road is in group 2 and accepts group 1, which is the group of the cars and the
        // default group of the rays. Both sides must accept each other for a contact or a hit.
        world_.addCollisionObject(&road_, 2, 1 | 64);
        road_.forceActivationState(ISLAND_SLEEPING);
        for (int i = 0; i < kCars; ++i) AddCar(StartPosition(i), StartRotation(i), static_cast<size_t>(i * kSegments / kCars));
    }

    // The cars and the road are declared after world_ and so are destroyed before it; they leave
    // the world first so that it never holds pointers to dead objects.
    ~BareWorld() {
        for (BareCar& c : cars_) world_.removeRigidBody(c.body.get());
        world_.removeCollisionObject(&road_);
    }
    BareWorld(const BareWorld&) = delete;
    BareWorld& operator=(const BareWorld&) = delete;

    // Same order as WrapperWorld::Step: controls and sensor rays for each car, then wheel forces,
    // then the solver. All rays therefore see the poses left by the previous step.
    void Step() {
        for (BareCar& c : cars_) {
            const btTransform pose = ObjectPose(c);
            const btMatrix3x3& basis = pose.getBasis();
            const Vector3 pos = FromBt(pose.getOrigin());
            const Vector3 fwd = FromBt(basis.getColumn(2)), right = FromBt(basis.getColumn(0)), up = FromBt(basis.getColumn(1));
            const Controls in = Drive(pos, fwd, right, c.body->getLinearVelocity().length(), c.hint);
            c.wheels[2].motor = c.wheels[3].motor = in.motor;
            for (BareWheel& w : c.wheels) w.brake = in.brake;
            c.wheels[0].steer = c.wheels[1].steer = in.steer;
            hits_ += Sensors(pos, fwd, right, up, [&](const Vector3& o, const Vector3& d) {
                // Bullet wants an end point, not a direction and a length.
                const btVector3 from = ToBt(o), to = ToBt(o + d * kSensorLength);
                IgnoreOwnRay ray(from, to, c.body.get());
                world_.rayTest(from, to, ray);
                return ray.hasHit() ? 1 : 0;
            });
        }
        // Forces go in before the simulation call, which integrates them and clears them at its
        // end.
        StepWheels();
        // Zero substeps makes Bullet advance exactly once by kDt, with no time accumulator or
        // interpolation.
        world_.stepSimulation(kDt, 0, kDt);
    }

    int hits() const { return hits_; }
    float speed() const { return cars_[0].body->getLinearVelocity().length(); }

private:
    static btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
    static Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

    // Undoes the shift made in AddCar: a level car with its centre of mass at (10, 1.25, 4.9) has
    // its origin at (10, 1, 5).
    static btTransform ObjectPose(const BareCar& c) {
        const btTransform& t = c.body->getCenterOfMassTransform();
        return btTransform(t.getBasis(), t.getOrigin() - t.getBasis() * c.com);
    }

    void AddCar(const Vector3& position, const Quaternion& rotation, size_t hint) {
        // The fixture's car: 650 kg, a 1.9 × 0.5 × 4.5 m box at 0.4 m up, centre of mass (0, 0.25, −0.1).
        auto c = std::make_unique<BareCar>();
        c->com = btVector3(0, 0.25f, -0.1f);
        c->box = std::make_unique<btBoxShape>(btVector3(0.95f, 0.25f, 2.25f));
        c->shape = std::make_unique<btCompoundShape>(true, 1);
        // The body's origin is the centre of mass, so the box is moved to (0, 0.15, 0.1) relative
        // to it.
        c->shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.4f, 0) - c->com), c->box.get());
        const float m = 650.0f;
        const btVector3 d = btVector3(0, 0.4f, 0) - c->com;
        // Box inertia from the squared sizes (3.61, 0.25, 20.25), plus m·d² for the box's distance
        // from the centre of mass. About x: 1110 + 21 ≈ 1131 kg·m².
        const btVector3 inertia(m / 12 * (0.25f + 20.25f) + m * (d.y() * d.y() + d.z() * d.z()),
                                m / 12 * (3.61f + 20.25f) + m * (d.x() * d.x() + d.z() * d.z()),
                                m / 12 * (3.61f + 0.25f) + m * (d.x() * d.x() + d.y() * d.y()));
        btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, c->shape.get(), inertia);
        c->body = std::make_unique<btRigidBody>(info);
        const btQuaternion q(rotation.x, rotation.y, rotation.z, rotation.w);
        c->body->setCenterOfMassTransform(btTransform(q, ToBt(position) + btMatrix3x3(q) * c->com));
        // Bullet multiplies angular velocity by (1 − damping)^dt, so this value gives a decay of
        // e^(−0.05) per second whatever the step.
        c->body->setDamping(0, 1.0f - std::exp(-0.05f));
        world_.addRigidBody(c->body.get(), 1, -1);
        // A sleeping body would ignore the wheel forces, which do not wake it.
        c->body->forceActivationState(DISABLE_DEACTIVATION);
        const btVector3 mounts[4] = {{-0.8f, 0.37f, 1.6f}, {0.8f, 0.37f, 1.6f}, {-0.8f, 0.37f, -1.5f}, {0.8f, 0.37f, -1.5f}};
        for (int w = 0; w < 4; ++w) c->wheels[static_cast<size_t>(w)].mount = mounts[w];
        c->hint = hint;
        cars_.push_back(std::move(*c));
    }

    // Two passes per car: the rays first, because the force pass divides the car's mass by the
    // number of wheels on the ground. Forces only accumulate here, so every wheel of a car works
    // from the same velocity.
    void StepWheels() {
        constexpr float radius = 0.33f, travel = 0.12f, spring = 80000, damper = 4000, target = 0.5f;
        constexpr float inertia = 0.5f * 12.0f * radius * radius, rolling = 0.015f;
        for (BareCar& c : cars_) {
            const btTransform pose = ObjectPose(c);
            c.grounded = 0;
            for (BareWheel& w : c.wheels) {
                const float a = w.steer * kDegToRad;
                w.up = pose.getBasis().getColumn(1);
                // Positive steer turns towards +x, the car's right: 30° gives (0.5, 0, 0.866).
                w.forward = pose.getBasis() * btVector3(std::sin(a), 0, std::cos(a));
                const btVector3 from = pose * w.mount, to = from - w.up * (travel + radius);
                IgnoreOwnRay ray(from, to, c.body.get());
                world_.rayTest(from, to, ray);
                w.hit = ray.hasHit();
                if (!w.hit) continue;
                w.distance = ray.m_closestHitFraction * (travel + radius);
                w.point = from - w.up * w.distance;
                w.normal = ray.m_hitNormalWorld.normalized();
                ++c.grounded;
            }
            btRigidBody& body = *c.body;
            for (BareWheel& w : c.wheels) {
                // In the air only motor and brake act on the wheel, and the brake can stop it but
                // not reverse it. A brake of 200 takes off about 5.1 rad/s a step: 20 becomes
                // 14.9, and 4 becomes 0.
                if (!w.hit) {
                    w.anchored = false;
                    const float spun = w.spin + w.motor * kDt / inertia, s = w.brake * kDt / inertia;
                    w.spin = std::abs(spun) <= s ? 0 : spun - std::copysign(s, spun);
                    continue;
                }
                const btVector3 rel = w.point - body.getCenterOfMassPosition();
                const btVector3 v = body.getVelocityInLocalPoint(rel);
                // Zero with the wheel hanging at 0.45 m, 0.12 at the top of its travel. The spring
                // is neutral at 0.06, so 0.08 at rest carries 1600 N, about a quarter of the car.
                const float compression = radius + travel - w.distance;
                float load = spring * (compression - target * travel) - damper * v.dot(w.up);
                // Bump stop: past full travel the stiffness is five times the spring's.
                if (compression > travel) load += 4 * spring * (compression - travel);
                // The ground can push but not pull.
                load = std::max(load, 0.0f);
                btVector3 fwd = (w.forward - w.normal * w.forward.dot(w.normal)).normalized();
                const btVector3 side = w.normal.cross(fwd);
                // At least 1 here, since this wheel itself has a hit.
                const float share = 1.0f / static_cast<float>(c.grounded);
                // Mass felt at the contact point along `dir`, turning of the body included, split
                // between the grounded wheels. Without the share, four wheels would each cancel
                // the whole velocity and overshoot.
                auto effMass = [&](const btVector3& dir) {
                    const btVector3 arm = rel.cross(dir);
                    return share / (body.getInvMass() + arm.dot(body.getInvInertiaTensorWorld() * arm));
                };
                const float mLong = effMass(fwd), mLat = effMass(side);
                const float vLong = v.dot(fwd), vLat = v.dot(side);
                const float brake = w.brake + rolling * load * radius;
                const float spun = w.spin + w.motor * kDt / inertia;
                const float peak = 1.5f * load;
                // The floor of 1 m/s keeps slip ratios finite near standstill.
                const float ref = std::max(std::abs(vLong), 1.0f);
                float fl = 0, fs = 0, spin = 0;
                bool held = false;
                // Below 0.2 m/s the tyre may hold like a spring and damper tied to the anchor,
                // which stops creep on a slope. It holds only if the brake can keep the wheel
                // still and the force stays within peak grip; otherwise the sliding model below
                // replaces both forces.
                if (load > 0 && vLong * vLong + vLat * vLat < 0.04f) {
                    btVector3 off = w.anchored ? w.point - w.anchor : btVector3(0, 0, 0);
                    fl = -0.5f * mLong * (vLong + off.dot(fwd) / 0.1f) / kDt;
                    fs = -0.5f * mLat * (vLat + off.dot(side) / 0.1f) / kDt;
                    held = std::abs(fl * radius - inertia * spun / kDt) <= brake && (fl * fl + fs * fs) <= peak * peak;
                }
                if (load <= 0) {
                    const float s = brake * kDt / inertia;
                    spin = std::abs(spun) <= s ? 0 : spun - std::copysign(s, spun);
                } else if (!held) {
                    // First try a wheel stopped by the brake: the force that would halt the
                    // contact point in one step, capped by grip. If the brake torque can't hold
                    // the wheel against it, the wheel turns and the force is worked out again.
                    const float lockedGrip = Curve(-vLong / ref, 0.1f, 1.5f, 0.5f, 1.1f) * load;
                    fl = std::clamp(-vLong * mLong / kDt, -lockedGrip, lockedGrip);
                    const bool locked = std::abs(fl * radius - inertia * spun / kDt) <= brake;
                    float rolled = 0;
                    if (!locked) {
                        const float turning = spun != 0 ? std::copysign(1.0f, spun) : std::copysign(1.0f, vLong);
                        rolled = spun - turning * brake * kDt / inertia;
                        const float slip = rolled * radius - vLong;
                        // Force per m/s of slip that ends the slip within this step, counting both
                        // the wheel's change of spin and the car's change of speed. It keeps the
                        // light wheel from oscillating.
                        const float stiffness = 1 / (kDt * (radius * radius / inertia + 1 / mLong));
                        fl = slip * stiffness;
                        // Beyond peak grip some slip must remain, so the curve is read at what is
                        // left after the peak force has acted for one step.
                        if (std::abs(fl) > peak)
                            fl = std::copysign(Curve((slip - std::copysign(peak / stiffness, slip)) / ref, 0.1f, 1.5f, 0.5f, 1.1f) * load, slip);
                    }
                    const float gripLat = Curve(std::atan2(vLat, ref), 0.15f, 1.5f, 0.5f, 1.1f) * load;
                    fs = std::clamp(-vLat * mLat / kDt, -gripLat, gripLat);
                    // Both directions share one grip circle. With each at the peak, `use` is 2 and
                    // both are scaled by 0.71.
                    const float use = (fl * fl + fs * fs) / (peak * peak);
                    if (use > 1) {
                        const float k = 1 / std::sqrt(use);
                        fl *= k;
                        fs *= k;
                    }
                    if (!locked) {
                        spin = rolled - fl * radius * kDt / inertia;
                        // The road's reaction may stop the wheel but not throw it into reverse
                        // within one step.
                        if (spin * (spun != 0 ? spun : vLong) < 0) spin = 0;
                    }
                }
                // Set only on entering the hold; moving it every step would forget the drift it is
                // there to pull back.
                if (held && !w.anchored) w.anchor = w.point;
                w.anchored = held;
                w.spin = spin;
                body.applyForce(w.up * load + fwd * fl + side * fs, rel);
            }
        }
    }

    // Order matters: world_ is built from the four members above it, and the mesh shape from the
    // buffers declared before it.
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    std::vector<btScalar> vertices_;
    std::vector<int> indices_;
    std::unique_ptr<btTriangleIndexVertexArray> arrays_;
    std::unique_ptr<btBvhTriangleMeshShape> roadShape_;
    btCollisionObject road_;
    std::vector<BareCar> cars_;
    int hits_ = 0;
};

void BM_BareBulletStep(benchmark::State& state) {
    auto world = std::make_unique<BareWorld>();
    for (int i = 0; i < 360; ++i) world->Step();
    for (auto _ : state) world->Step();
    state.counters["hits/step"] = benchmark::Counter(world->hits(), benchmark::Counter::kAvgIterations);
    state.counters["speed"] = world->speed();
}
BENCHMARK(BM_BareBulletStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

/// Both, in alternating batches under the same machine load; the fastest batch of each counts
/// (other work on the machine only ever adds time). Reports ns per step and the ratio.
void BM_WrapperOverBare(benchmark::State& state) {
    constexpr int kBatch = 100;  // steps
    auto wrapper = std::make_unique<WrapperWorld>();
    auto bare = std::make_unique<BareWorld>();
    for (int i = 0; i < 360; ++i) {
        wrapper->Step();
        bare->Step();
    }
    using Clock = std::chrono::steady_clock;
    // High enough that the first batch always replaces it.
    double bestWrapper = 1e30, bestBare = 1e30;  // (ns) per step
    // Generic because the two worlds share a Step() but no base class; returns the mean time of a
    // step in the batch.
    auto batch = [](auto& world) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) world.Step();
        return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / kBatch;
    };
    for (auto _ : state) {
        bestWrapper = std::min(bestWrapper, batch(*wrapper));
        bestBare = std::min(bestBare, batch(*bare));
    }
    state.counters["wrapper_ns"] = bestWrapper;
    state.counters["bare_ns"] = bestBare;
    // 1.0 would mean a free wrapper, 1.2 a fifth more time per step. The benchmark's own reported
    // time covers both batches together, so read the counters instead.
    state.counters["ratio"] = bestWrapper / bestBare;
}
BENCHMARK(BM_WrapperOverBare)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
