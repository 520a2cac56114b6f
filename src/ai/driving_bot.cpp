#include "ai/driving_bot.h"

#include <algorithm>
#include <cmath>

#include "ai/racing_line.h"
#include "platform/engine/time.h"
#include "platform/physics/physics.h"
#include "platform/input/virtual_input.h"
#include "race/dot_truck_controller.h"

namespace torvex {
namespace {

constexpr float kTopSpeed = 45.0f;  ///< (m/s) above any cap: straights are limited by the car
constexpr float kHoldBand = 1.5f;   ///< (degrees) steering close enough to hold

}  // namespace

void DrivingBot::Start() {
    if (!car) return;
    if (tilt) car->SetGyro(true);  // as a player who picked tilt steering in the options
    line_.clear();
    for (Transform* t : car->racingLine()) line_.push_back(t->position());
    PlanSpeeds();
}

void DrivingBot::PlanSpeeds() {
    const size_t n = line_.size();
    segment_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) segment_[i] = Distance(line_[i], line_[(i + 1) % n]);
    targets_ = CurvatureSpeeds(line_, lateralGrip, braking, kTopSpeed);
    // Where the circuit says what its bends take, trust it over node-to-node guesses, with the
    // edge a skilled driver finds; the braking pass keeps the plan reachable.
    const SpeedForNode* known = car->path ? car->path->gameObject().GetComponent<SpeedForNode>() : nullptr;
    if (!known || known->velocity.size() < n) return;
    for (size_t i = 0; i < n; ++i)
        targets_[i] = std::min(kTopSpeed, static_cast<float>(known->velocity[i]) + edge);
    LimitByBraking(targets_, line_, braking);
}

size_t DrivingBot::NearestSegment(size_t around, float& distanceSq) const {
    const size_t n = line_.size();
    Vector3 p = car->transform().position();
    size_t best = 0;
    distanceSq = 1e30f;
    const size_t span = around == kUnknownSegment ? n : 9;
    const size_t from = around == kUnknownSegment ? 0 : around + n - 2;
    for (size_t k = 0; k < span; ++k) {
        size_t i = (from + k) % n;
        Vector3 a = line_[i], b = line_[(i + 1) % n];
        Vector3 ab = b - a;
        float t = std::clamp(Dot(p - a, ab) / std::max(ab.sqrMagnitude(), 1e-6f), 0.0f, 1.0f);
        float d = (a + ab * t - p).sqrMagnitude();
        if (d < distanceSq) {
            distanceSq = d;
            best = i;
        }
    }
    return best;
}

Vector3 DrivingBot::LookAhead(float distance) const {
    const size_t n = line_.size();
    size_t i = where_;
    Vector3 p = car->transform().position();
    Vector3 a = line_[i], b = line_[(i + 1) % n];
    Vector3 ab = b - a;
    float t = std::clamp(Dot(p - a, ab) / std::max(ab.sqrMagnitude(), 1e-6f), 0.0f, 1.0f);
    float left = distance + t * segment_[i];
    for (size_t steps = 0; steps < n; ++steps) {
        if (left <= segment_[i] || segment_[i] <= 0) {
            float u = segment_[i] > 0 ? left / segment_[i] : 0;
            return Lerp(line_[i], line_[(i + 1) % n], std::clamp(u, 0.0f, 1.0f));
        }
        left -= segment_[i];
        i = (i + 1) % n;
    }
    return line_[i];
}

float DrivingBot::TargetSpeedHere() const {
    const size_t n = line_.size();
    size_t i = where_;
    Vector3 p = car->transform().position();
    float ahead = Distance(p, line_[(i + 1) % n]);
    float target = kTopSpeed;
    // The tightest allowance of the nodes within braking reach.
    for (size_t k = 1; k <= n && ahead < 250; ++k) {
        size_t j = (i + k) % n;
        float v = targets_[j];
        target = std::min(target, std::sqrt(v * v + 2 * braking * ahead));
        ahead += segment_[j];
    }
    return target;
}

float DrivingBot::WallAvoidance(float speed) const {
    // Eyes on the barriers: two rays from the nose a little either side of straight ahead,
    // reaching as far as a second and a half of driving. The nearer the wall, the harder
    // the steer away from it.
    const Transform& t = car->transform();
    const Vector3 eye = t.position() + t.up() * 0.5f + t.forward() * 2.2f;
    const float reach = std::clamp(speed * 1.5f, 6.0f, 40.0f);
    float steer = 0;
    for (float side : {-1.0f, 1.0f}) {
        Vector3 dir = Quaternion::AngleAxis(side * 12.0f, t.up()) * t.forward();
        RaycastHit hit;
        if (!Physics::Raycast(*this, eye, dir, hit, reach) || hit.tag == "Terrain") continue;
        if (hit.rigidbody) continue;  // another car: its driver moves too
        float closeness = 1.0f - hit.distance / reach;
        steer -= side * closeness * wallAvoidance;
    }
    return steer;
}

void DrivingBot::Update() {
    if (!car || line_.size() < 3) return;
    const float v = car->bodySpeed();
    // Near where it was last frame: a driver knows where on the lap it is, even off the line;
    // far from it (put back by the reset button) it looks everywhere.
    float d2 = 0;
    size_t at = NearestSegment(where_, d2);
    if (where_ != kUnknownSegment && d2 > 20.0f * 20.0f) at = NearestSegment(kUnknownSegment, d2);
    where_ = at;

    Vector3 target = LookAhead(std::clamp(6.0f + v * 0.45f, 8.0f, 26.0f));
    Vector3 local = car->transform().InverseTransformPoint(target);
    float reach = std::max(std::sqrt(local.x * local.x + local.z * local.z), 1.0f);
    float alpha = std::atan2(local.x, local.z);
    // Pure pursuit: the steer angle of the arc through the look-ahead point.
    float want = std::atan(2 * wheelbase * std::sin(alpha) / reach) * kRadToDeg;
    want += WallAvoidance(v);
    want = std::clamp(want, -car->maxSteeringAngle, car->maxSteeringAngle);

    auto& input = Input();
    if (tilt) {
        input.SetAcceleration({car->maxSteeringAngle > 0 ? want / car->maxSteeringAngle : 0.0f, 0, -1});
    } else {
        float steer = car->steeringAngle();
        float h = 0.5f;  // part-pressed: the angle holds
        if (steer < want - kHoldBand) h = 1;
        else if (steer > want + kHoldBand) h = -1;
        else if (std::abs(want) < kHoldBand && std::abs(steer) > 0) h = 0;
        input.SetAxis(axes::kHorizontal, h);
    }

    // Stopped while trying to go (and not held by the start lights): use the reset button.
    bool trying = car->motorDemand() != 0;
    stuckFor_ = v < 1.0f && trying ? stuckFor_ + time().deltaTime : 0.0f;
    if (stuckFor_ > stuckReset) {
        stuckFor_ = 0;
        car->Crash();
        ++resets_;
    }

    float allowed = TargetSpeedHere();
    bool brake = v > allowed + 0.75f;
    input.SetAxis(axes::kJump, brake ? 1.0f : 0.0f);
    input.SetAxis(axes::kVertical, !brake && v < allowed ? 1.0f : 0.0f);
}

}  // namespace torvex
