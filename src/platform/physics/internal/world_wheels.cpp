// The wheel pass of a physics step: one ray per wheel, then suspension and tyre forces.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/engine/game_object.h"
#include "platform/physics/internal/world_impl.h"
#include "platform/physics/tyre.h"

namespace torvex::physics_internal {

namespace {

/// (kg) effective mass of the body for a push along `dir` at `rel` from its centre of mass.
btScalar EffectiveMass(const btRigidBody& body, const btVector3& rel, const btVector3& dir) {
    // The inverse of this mass is the inverse body mass plus what turning adds. A push through the
    // centre of mass has no arm, so a 1000 kg body gives 1000; an off-centre push also turns the
    // body and gives less.
    const btVector3 arm = rel.cross(dir);
    const btScalar inv = body.getInvMass() + arm.dot(body.getInvInertiaTensorWorld() * arm);
    return inv > 0 ? 1.0f / inv : 0.0f;
}

/// (degrees) `angle` turned by `delta`, kept in [0, 360).
float TurnedBy(float angle, float delta) {
    float a = angle + delta;
    // Whole turns are taken off with floor, so both directions wrap: 350 + 20 gives 10, and 10 -
    // 40 gives 330.
    if (a >= 360.0f || a < 0.0f) a -= 360.0f * std::floor(a / 360.0f);
    return a;
}

/// Bump stop past full compression: this many times the spring.
constexpr float kBumpStopFactor = 4.0f;

bool Finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

}  // namespace

// Fills the wheel's mount, up and forward in world space in one of two ways: a direct child of the
// body's transform goes through a cached local frame and the body's objectPose, any other wheel
// through its own world transform. False means the pose gave no usable frame, and StepWheels then
// leaves the wheel out for this step.
bool WorldImpl::FrameWheel(WheelCollider& w, const Rigidbody& rb, const btVector3& rolling, WheelScratch& s) {
    Transform& t = w.transform();
    if (t.parent() == &rb.transform()) {
        const Vector3 parentScale = t.parent()->localScale;
        if (!s.framed || t.localPosition != s.seenLocalPosition || !(t.localRotation == s.seenLocalRotation) ||
            w.center.value() != s.seenCenter || parentScale != s.seenParentScale) {
            const LocalPose good = s.framed ? LocalPose{s.seenLocalPosition, s.seenLocalRotation, t.localScale} : LocalPose{};
            PutBackBadLocalPose(t, good, w.refusedPose_, "WheelCollider pose");
            Quaternion local;
            if (!UnitRotation(t.localRotation, local) || !physics_input::IsFinite(parentScale)) return false;
            // Set only after the checks pass: a refused pose leaves the seen values as they were,
            // so the next step compares and tries again.
            s.framed = true;
            s.seenLocalPosition = t.localPosition;
            s.seenLocalRotation = t.localRotation;
            s.seenCenter = w.center;
            s.seenParentScale = parentScale;
            s.localIdentity = t.localRotation == Quaternion::identity();
            s.localBasis = btMatrix3x3(ToBt(local));
            // The parent's scale stretches the wheel's offset, but the centre is only turned by
            // the wheel's rotation.
            s.localMount = ToBt(Scale(parentScale, t.localPosition)) + s.localBasis * ToBt(w.center);
        }
        const btTransform& body = rb.rec_->objectPose;
        const btMatrix3x3 basis = s.localIdentity ? body.getBasis() : body.getBasis() * s.localBasis;
        s.up = basis.getColumn(1);
        s.forward = basis * rolling;
        s.mount = body * s.localMount;
    } else {
        // Makes a wheel that later becomes a direct child rebuild its cached frame.
        s.framed = false;
        PutBackBadLocalPose(t, LocalPose{}, w.refusedPose_, "WheelCollider pose");
        Quaternion rot;
        if (!UnitRotation(t.rotation(), rot)) return false;
        const btMatrix3x3 basis(ToBt(rot));
        s.up = basis.getColumn(1);
        s.forward = basis * rolling;
        s.mount = ToBt(t.position()) + basis * ToBt(w.center);
    }
    // A ray from NaN would reach the ground grids' cell arithmetic.
    return Finite(s.mount) && Finite(s.up) && Finite(s.forward);
}

// Runs before the solver's step, which consumes the forces applied here. The first wheel loop
// casts rays and counts the grounded wheels, the second turns hits into forces; wheelScratch
// carries each wheel's result between them by index.
void WorldImpl::StepWheels(float dt) {
    wheelScratch.resize(wheels.size());
    for (auto& b : bodies) {
        b->groundedWheels = 0;
        if (b->inWorld) b->objectPose = BodyObjectPose(*b);
    }

    // Rays first: each wheel's share of the body depends on how many wheels touch the ground.
    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider& w = *wheels[i];
        WheelScratch& s = wheelScratch[i];
        // Scratch entries outlive the step, so the last hit has to be cleared before the early
        // exits below.
        s.hit = false;
        s.ground = nullptr;
        Rigidbody* rb = w.body_;
        s.active = rb && rb->rec_ && rb->rec_->inWorld && !rb->isKinematic && w.isActiveAndEnabled();
        if (!s.active) continue;
        // The sine and cosine are taken again only when the angle's bits change. At 0 degrees
        // rolling is +z, at 90 it is +x.
        if (const auto bits = std::bit_cast<std::uint32_t>(w.steerAngle.value()); !s.rollingKnown || bits != s.rollingSteerBits) {
            const float steer = w.steerAngle * kDegToRad;
            s.rolling = btVector3(std::sin(steer), 0.0f, std::cos(steer));  // +steer turns forward to the right
            s.rollingSteerBits = bits;
            s.rollingKnown = true;
        }
        if (!FrameWheel(w, *rb, s.rolling, s)) {
            s.active = false;
            continue;
        }
        // With 0.2 m of travel and a 0.3 m radius the ray is 0.5 m long: ground farther off than
        // that leaves the wheel in the air.
        const float reach = w.suspensionDistance + w.radius;
        RayResult r;
        if (!Raycast(s.mount, -s.up, reach, false, rb->rec_->body.get(), r)) continue;
        s.hit = true;
        s.distance = r.fraction * reach;
        s.point = s.mount - s.up * s.distance;
        s.normal = r.normal.normalized();
        s.ground = r.object;
        s.groundCollider = r.collider;
        ++rb->rec_->groundedWheels;
    }

    for (size_t i = 0; i < wheels.size(); ++i) {
        WheelCollider& w = *wheels[i];
        const WheelScratch& s = wheelScratch[i];
        if (!s.active) continue;
        BodyRec& b = *w.body_->rec_;
        const float radius = w.radius;
        const float inertia = 0.5f * w.mass * radius * radius;
        const float brake = w.brakeTorque;

        if (!s.hit) {
            w.grounded_ = false;
            w.anchored_ = false;
            w.compression_ = 0.0f;
            w.hit_ = WheelHit{};
            w.spin_ = SpinInAir(w.spin_, w.motorTorque, brake, inertia, dt);
            w.spinAngle_ = TurnedBy(w.spinAngle_, w.spin_ * dt * kRadToDeg);
            continue;
        }

        btRigidBody& body = *b.body;
        const btVector3 rel = s.point - body.getCenterOfMassPosition();
        btVector3 v = body.getVelocityInLocalPoint(rel);
        btRigidBody* groundBody = nullptr;
        if (const btRigidBody* gb = btRigidBody::upcast(s.ground); gb && gb->getInvMass() > 0) {
            groundBody = const_cast<btRigidBody*>(gb);
            v -= groundBody->getVelocityInLocalPoint(s.point - groundBody->getCenterOfMassPosition());
        }

        // Suspension: spring from the target position, damper on the compression speed, pushing only.
        const float travel = w.suspensionDistance;
        // With radius 0.3, travel 0.2 and a hit at 0.4 m this is 0.1 m; at the ray's full reach it
        // is 0.
        const float compression = w.radius + travel - s.distance;  // (m) past full travel when > travel
        const float compressionSpeed = -v.dot(s.up);
        const WheelSuspension& sus = w.suspensionSpring;
        // With spring 35000, target 0.5 and travel 0.2, the spring is at rest at 0.1 m, so 0.15 m
        // of compression gives 1750 N before damping.
        float load = sus.spring * (compression - sus.targetPosition * travel) + sus.damper * compressionSpeed;
        if (compression > travel) load += kBumpStopFactor * sus.spring * (compression - travel);
        load = std::max(load, 0.0f);

        // The tyre's frame on the ground.
        btVector3 fwd = s.forward - s.normal * s.forward.dot(s.normal);
        const btScalar fwdLength = fwd.length();
        if (fwdLength < 1e-4f) fwd = s.normal.cross(s.up.cross(s.forward)).normalized();  // wheel on a wall
        else fwd /= fwdLength;
        const btVector3 side = s.normal.cross(fwd);

        const int sharing = std::max(b.groundedWheels, 1);
        physics_internal::TyreInput in;
        in.dt = dt;
        in.radius = radius;
        in.inertia = inertia;
        in.load = load;
        in.vLong = v.dot(fwd);
        in.vLat = v.dot(side);
        // Wheels on the ground split the effective mass: 1200 kg over four gives each tyre 300.
        in.massLong = EffectiveMass(body, rel, fwd) / static_cast<float>(sharing);
        in.massLat = EffectiveMass(body, rel, side) / static_cast<float>(sharing);
        in.motorTorque = w.motorTorque;
        in.brakeTorque = brake + w.rollingResistance * load * radius;
        in.spin = w.spin_;
        // An anchor is a fixed point in the world, so it is not used on a ground body that can
        // move.
        in.anchored = w.anchored_ && !groundBody;
        if (in.anchored) {
            const btVector3 off = s.point - ToBt(w.anchor_);
            in.offsetLong = off.dot(fwd);
            in.offsetLat = off.dot(side);
        }
        const TyreOutput out = SolveTyre(in, w.forwardFriction, w.sidewaysFriction);

        if (out.holding && !groundBody) {
            // Stored only when the hold begins: moving the anchor along every step would lose the
            // offset built up since then.
            if (!w.anchored_) w.anchor_ = FromBt(s.point);
            w.anchored_ = true;
        } else {
            w.anchored_ = false;
        }
        const btVector3 force = s.up * load + fwd * out.forceLong + side * out.forceLat;
        body.applyForce(force, rel);
        // The ground body gets the opposite push at the same point, with the lever taken from its
        // own centre of mass.
        if (groundBody) groundBody->applyForce(-force, s.point - groundBody->getCenterOfMassPosition());

        w.spin_ = out.spin;
        w.spinAngle_ = TurnedBy(w.spinAngle_, w.spin_ * dt * kRadToDeg);
        w.grounded_ = true;
        // The load above used the unclamped value, because the bump stop needs the part past full
        // travel.
        w.compression_ = std::clamp(compression, 0.0f, travel);
        WheelHit& hit = w.hit_;
        hit.collider = s.groundCollider ? s.groundCollider->component : nullptr;
        hit.point = FromBt(s.point);
        hit.normal = FromBt(s.normal);
        hit.forwardDir = FromBt(fwd);
        hit.sidewaysDir = FromBt(side);
        hit.force = load;
        hit.forwardSlip = out.slipRatio;
        hit.sidewaysSlip = out.slipAngle;
    }
}

}  // namespace torvex::physics_internal
