#include "bot/driving_bot.h"

#include <algorithm>
#include <cmath>

#include "core/names.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "race/dot_truck_controller.h"
#include "track/racing_line.h"

namespace torvex {
namespace {

constexpr float kTopSpeed = 45.0f;  ///< (m/s) above any cap: straights are limited by the car
constexpr float kHoldBand = 1.5f;   ///< (degrees) steering close enough to hold
constexpr float kTrackLimit = 3.5f; ///< (m) beside a node it is about to pass: too far out
constexpr float kStuckFor = 1.0f;   ///< (s) stopped while trying to go: stuck
constexpr float kBackOut = 1.5f;    ///< (s) of reverse to get clear
constexpr float kNodeNear = 40.0f;  ///< (m) the car's own next node is this close: its count is current
constexpr float kOffTrack = 14.0f;  ///< (m) from the line: beyond the barriers
constexpr float kOffTrackFor = 2.0f; ///< (s) out there before it resets

}  // namespace

DrivingBot* AddDrivingBot(Scene& scene) {
    GameObject* car = scene.Find(objects::kPlayerCar);
    auto* controller = car ? car->GetComponent<Dot_Truck_Controller>() : nullptr;
    if (!controller) return nullptr;
    auto& bot = scene.CreateObject("Bot").AddComponent<DrivingBot>();
    bot.car = controller;
    return &bot;
}

void DrivingBot::Start() {
    if (!car) return;
    if (tilt) car->SetGyro(true);  // as a player who picked tilt steering in the options
    line_.clear();
    for (Transform* t : car->racingLine()) line_.push_back(t->position());
    PlanSpeeds();
    others_.clear();
    for (const auto& g : car->gameObject().scene().objects())
        if (g.get() != &car->gameObject() && g->GetComponent<Rigidbody>()) others_.push_back(&g->transform());
}

void DrivingBot::PlanSpeeds() {
    const size_t n = line_.size();
    segment_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) segment_[i] = Distance(line_[i], line_[(i + 1) % n]);
    targets_ = CurvatureSpeeds(line_, lateralGrip, braking, kTopSpeed);
    radius_ = BendRadii(line_);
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

Vector3 DrivingBot::LookAhead(float distance, float offset) const {
    const size_t n = line_.size();
    size_t i = where_;
    Vector3 p = car->transform().position();
    Vector3 a = line_[i], b = line_[(i + 1) % n];
    Vector3 ab = b - a;
    float t = std::clamp(Dot(p - a, ab) / std::max(ab.sqrMagnitude(), 1e-6f), 0.0f, 1.0f);
    float left = distance + t * segment_[i];
    for (size_t steps = 0; steps < n && left > segment_[i] && segment_[i] > 0; ++steps) {
        left -= segment_[i];
        i = (i + 1) % n;
    }
    const float u = segment_[i] > 0 ? std::clamp(left / segment_[i], 0.0f, 1.0f) : 0.0f;
    const Vector3 on = Lerp(line_[i], line_[(i + 1) % n], u);
    // Beside the line there, square to it there: in a bend the line turns under the car.
    const Vector3 along = LineDirection(i);
    return on + Vector3{along.z, 0, -along.x} * offset;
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
        // Off the line (passing) it may be on the inside of the bend: a tighter one.
        if (offset_ != 0) v *= std::sqrt(std::max(radius_[j] - std::abs(offset_), 1.0f) / radius_[j]);
        target = std::min(target, std::sqrt(v * v + 2 * braking * ahead));
        ahead += segment_[j];
    }
    return target;
}

Vector3 DrivingBot::LineDirection(size_t i) const {
    Vector3 along = line_[(i + 1) % line_.size()] - line_[i];
    along.y = 0;
    return along.sqrMagnitude() > 1e-6f ? along.normalized() : car->transform().forward();
}

float DrivingBot::Room(const Vector3& side) const {
    // A glance sideways: how far the nearest barrier stands (cars and the road do not count).
    constexpr float kLook = 9.0f;  // (m)
    const Vector3 eye = car->transform().position() + Vector3::up() * 0.5f;
    RaycastHit hit;
    if (!Physics::Raycast(*this, eye, side, hit, kLook) || hit.tag == tags::kTerrain || hit.rigidbody) return kLook;
    return hit.distance;
}

float DrivingBot::Traffic(float dt) {
    constexpr float kLookAhead = 30.0f;  // (m) along the line
    constexpr float kCarWidth = 2.2f;    // (m) closer than this side by side: in the way
    constexpr float kHalfWidth = 1.3f;   // (m) from its centre to a wall it may go beside
    constexpr float kGap = 6.0f;         // (m) centre to centre it keeps behind a car it follows
    constexpr float kSlide = 3.0f;       // (m/s) how fast it moves across
    constexpr float kTightBend = 12.0f;  // (m) no passing in bends this tight; all the room at twice it
    constexpr float kBendAhead = 12.0f;  // (m) the bend it is about to be in
    const Vector3 along = LineDirection(where_);
    const Vector3 right{along.z, 0, -along.x};
    const Vector3 me = car->transform().position();
    const float myLat = Dot(me - line_[where_], right);  // (m) right of the line

    // Side by side except in a hairpin or a chicane: off the line there, the bend is tighter
    // still.
    float tightest = 1e6f;
    const size_t n = line_.size();
    float ahead = 0;
    for (size_t k = 0; k < n && ahead < kBendAhead; ++k) {
        tightest = std::min(tightest, radius_[(where_ + k) % n]);
        ahead += segment_[(where_ + k) % n];
    }
    const float room = passOffset * std::clamp((tightest - kTightBend) / kTightBend, 0.0f, 1.0f);

    float want = 0;    // offset it would like
    float cap = 1e9f;  // speed it may keep
    float nearest = kLookAhead;
    // Glances at the walls beside it, once a car in the way asks for them.
    float roomRight = -1, roomLeft = -1;
    for (const Transform* other : others_) {
        if (!other->gameObject().activeInHierarchy()) continue;
        const Vector3 d = other->position() - me;
        const float before = Dot(d, along);  // (m) ahead of it
        const float across = Dot(d, right);  // (m) right of it
        if (before <= -1.0f || before > nearest || std::abs(across) > kCarWidth + passOffset) continue;
        nearest = std::max(before, 0.0f);
        // Beside it with room to spare: on the side it leaves open, or where the walls leave more.
        float side = across > 0.5f ? -1.0f : across < -0.5f ? 1.0f : 0.0f;
        if (roomRight < 0) {
            roomRight = Room(right);
            roomLeft = Room(right * -1.0f);
        }
        if (side == 0) side = roomRight > roomLeft ? 1.0f : -1.0f;
        want = myLat + across + side * (kCarWidth + 0.6f);
        want = std::clamp(want, myLat - std::max(roomLeft - kHalfWidth, 0.0f), myLat + std::max(roomRight - kHalfWidth, 0.0f));
        want = std::clamp(want, -room, room);
        // Not beside it yet: no faster than it, keeping the gap it needs to stop behind it.
        if (std::abs(across) < kCarWidth && before > 0) {
            const auto* body = other->gameObject().GetComponent<Rigidbody>();
            const float theirs = body ? std::max(Dot(body->velocity(), along), 0.0f) : 0.0f;
            const float gap = std::max(before - kGap, 0.0f);
            cap = std::sqrt(theirs * theirs + 2 * braking * gap);
        }
    }
    const float step = kSlide * dt;
    offset_ += std::clamp(want - offset_, -step, step);
    return cap;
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
        Vector3 dir = eyeTurn_[side > 0](side * 12.0f, t.up()) * t.forward();
        RaycastHit hit;
        if (!Physics::Raycast(*this, eye, dir, hit, reach) || hit.tag == tags::kTerrain) continue;
        if (hit.rigidbody) continue;  // another car: its driver moves too
        float closeness = 1.0f - hit.distance / reach;
        steer -= side * closeness * wallAvoidance;
    }
    return steer;
}

void DrivingBot::Update() {
    if (!car || line_.size() < 3) return;
    // A press of the reset button lasts a frame, long enough for the race to take it.
    if (pressingReset_) {
        Input().SetButton(buttons::kReset, false);
        pressingReset_ = false;
    }
    const float v = car->bodySpeed();
    // Near where it was last frame: a driver knows where on the lap it is, even off the line;
    // far from it (put back by the reset button) it looks everywhere.
    float d2 = 0;
    size_t at = NearestSegment(where_, d2);
    if (where_ != kUnknownSegment && d2 > 20.0f * 20.0f) at = NearestSegment(kUnknownSegment, d2);
    where_ = at;

    const float traffic = Traffic(time().deltaTime);
    Vector3 target = LookAhead(std::clamp(6.0f + v * 0.45f, 8.0f, 26.0f), offset_);
    // Track limits: the car's own node count must see it pass each node, and a node beside
    // the car's path means it is about to leave the road; then it aims at the node itself.
    if (const auto& nodes = car->racingLine(); !nodes.empty()) {
        const Vector3 node = nodes[static_cast<size_t>(car->GetCurrentNode()) % nodes.size()]->position();
        const Vector3 toNode = car->transform().InverseTransformPoint(node);
        const float window = std::max(15.0f, v);  // a second ahead
        if (toNode.z > 0 && toNode.sqrMagnitude() < window * window && std::abs(toNode.x) > kTrackLimit) target = node;
    }
    Vector3 local = car->transform().InverseTransformPoint(target);
    float reach = std::max(std::sqrt(local.x * local.x + local.z * local.z), 1.0f);
    float alpha = std::atan2(local.x, local.z);
    // Pure pursuit: the steer angle of the arc through the look-ahead point.
    float want = std::atan(2 * wheelbase * std::sin(alpha) / reach) * kRadToDeg;
    // Run wide past a hairpin, the line goes on behind it: full lock round toward it.
    if (local.z < 0) want = local.x < 0 ? -car->maxSteeringAngle : car->maxSteeringAngle;
    want += WallAvoidance(v);
    want = std::clamp(want, -car->maxSteeringAngle, car->maxSteeringAngle);

    // Stopped while trying to go (and not held by the start lights): back out and try
    // again, as a player would; the reset button only when that fails, and not while the
    // car's own node count has fallen behind (the reset would put it back there).
    auto& input = Input();
    const float dt = time().deltaTime;
    if (reversingFor_ > 0) {
        reversingFor_ -= dt;
        Steer(-want);  // backing up, the nose swings toward the line
        input.SetAxis(axes::kJump, 0.0f);
        input.SetAxis(axes::kVertical, -1.0f);
        return;
    }
    Steer(want);
    // Thrown over a barrier, it cannot drive back in: that is what the reset button is for.
    offTrackFor_ = d2 > kOffTrack * kOffTrack ? offTrackFor_ + dt : 0.0f;
    if (offTrackFor_ > kOffTrackFor) {
        offTrackFor_ = 0;
        PressReset();
    }
    const bool trying = car->motorDemand() != 0;
    stuckFor_ = v < 1.0f && trying ? stuckFor_ + dt : 0.0f;
    if (v > 5.0f) backOuts_ = 0;
    if (stuckFor_ > kStuckFor) {
        stuckFor_ = 0;
        const bool nodeNear = car->GetDistanceWayPoint() < kNodeNear;
        if (backOuts_ >= (nodeNear ? 2 : 5)) {
            backOuts_ = 0;
            PressReset();
        } else {
            ++backOuts_;
            reversingFor_ = kBackOut;
        }
    }

    float allowed = std::min(TargetSpeedHere(), traffic);
    bool brake = v > allowed + 0.75f;
    input.SetAxis(axes::kJump, brake ? 1.0f : 0.0f);
    input.SetAxis(axes::kVertical, !brake && v < allowed ? 1.0f : 0.0f);
}

void DrivingBot::PressReset() {
    // The race's own button, as a player reaches for it: the car is put back when the race
    // next reads its buttons.
    Input().SetButton(buttons::kReset, true);
    pressingReset_ = true;
    ++resets_;
}

void DrivingBot::Steer(float angle) {
    auto& input = Input();
    if (tilt) {
        input.SetAcceleration({car->maxSteeringAngle > 0 ? angle / car->maxSteeringAngle : 0.0f, 0, -1});
        return;
    }
    float steer = car->steeringAngle();
    float h = 0.5f;  // part-pressed: the angle holds
    if (steer < angle - kHoldBand) h = 1;
    else if (steer > angle + kHoldBand) h = -1;
    else if (std::abs(angle) < kHoldBand && std::abs(steer) > 0) h = 0;
    input.SetAxis(axes::kHorizontal, h);
}

}  // namespace torvex
