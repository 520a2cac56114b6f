/*
 * Eases a heading toward the car's and rebuilds the rig's world pose from it. Attach must come
 * first: until it stores the parent, LateUpdate does nothing.
 */
#include "vehicles/chase_rig.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"

namespace torvex {

namespace {

float HeadingOf(const Transform& t) {
    const Vector3 f = t.forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
}

/// The shortest turn from `from` to `to`, in (-180, 180].
float TurnBetween(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    // From 350 to 10 the difference of -340 becomes 20, the short way round.
    if (d <= -180.0f) d += 360.0f;
    return d;
}

}  // namespace

void ChaseRig::Attach() {
    car_ = transform().parent();
    offset_ = transform().localPosition;
    turn_ = transform().localRotation;
    placed_ = false;
}

void ChaseRig::LateUpdate() {
    if (!car_) return;
    const Vector3 at = car_->position();
    const float target = HeadingOf(*car_);
    const float dt = time().deltaTime;
    if (!placed_ || Distance(at, lastCar_) > kSnapDistance) {
        heading_ = target;
        placed_ = true;
    } else if (dt > 0) {
        // The exponential keeps the lag independent of frame rate: a dt of 0.18 s closes about 63%
        // of the gap.
        heading_ += TurnBetween(heading_, target) * (1.0f - std::exp(-dt / kHeadingLag));
    }
    lastCar_ = at;
    const Quaternion yaw = Quaternion::Euler(0, heading_, 0);
    transform().SetPositionAndRotation(at + yaw * offset_, yaw * turn_);
}

}  // namespace torvex
