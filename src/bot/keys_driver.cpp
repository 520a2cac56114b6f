#include "bot/keys_driver.h"

#include <algorithm>
#include <cmath>

#include "core/names.h"
#include "platform/engine/scene.h"
#include "platform/engine/time.h"
#include "platform/input/virtual_input.h"
#include "race/dot_truck_controller.h"
#include "track/racing_line.h"

namespace torvex {
namespace {

constexpr float kTopSpeed = 90.0f;   ///< (m/s) above any cap: the straights are the car's
constexpr float kDeadBand = 0.5f;    ///< (degrees) of wheel it lets be
constexpr float kWheelbase = 2.8f;   ///< (m) as a player knows their car
constexpr float kStuckFor = 3.0f;    ///< (s) barely moving while it presses on

}  // namespace

KeysDriver* AddKeysDriver(Scene& scene, uint64_t seed) {
    GameObject* car = scene.Find(objects::kPlayerCar);
    auto* controller = car ? car->GetComponent<Dot_Truck_Controller>() : nullptr;
    if (!controller) return nullptr;
    auto& driver = scene.CreateObject("KeysDriver").AddComponent<KeysDriver>();
    driver.car = controller;
    driver.seed = seed;
    return &driver;
}

double KeysDriver::Draw01() {
    // splitmix64: its own stream, so the race's random draws are the same as without it.
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) / static_cast<double>(1ull << 53);
}

void KeysDriver::Start() {
    if (!car) return;
    car->SetGyro(false);  // keys, not tilt
    state_ = seed;
    line_.clear();
    for (Transform* t : car->racingLine()) line_.push_back(t->position());
    const size_t n = line_.size();
    segment_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) segment_[i] = Distance(line_[i], line_[(i + 1) % n]);
    targets_ = CurvatureSpeeds(line_, lateralGrip, braking, kTopSpeed);
    float d = 0, h = 0;
    where_ = Nearest(d, h);
}

size_t KeysDriver::Nearest(float& distanceSq, float& height) const {
    const size_t n = line_.size();
    const Vector3 p = car->transform().position();
    size_t best = where_;
    distanceSq = 1e30f;
    height = 0;
    // Around where it was, or everywhere after a reset or when lost.
    const bool near = !line_.empty() && Distance(p, line_[where_]) < 60;
    const size_t span = near ? std::min<size_t>(12, n) : n;
    const size_t from = near ? where_ + n - 3 : 0;
    for (size_t k = 0; k < span; ++k) {
        const size_t i = (from + k) % n;
        const Vector3 a = line_[i], ab = line_[(i + 1) % n] - a;
        const float t = std::clamp(Dot(p - a, ab) / std::max(ab.sqrMagnitude(), 1e-6f), 0.0f, 1.0f);
        const Vector3 on = a + ab * t;
        const Vector3 flat{p.x - on.x, 0, p.z - on.z};
        if (flat.sqrMagnitude() < distanceSq) {
            distanceSq = flat.sqrMagnitude();
            height = p.y - on.y;
            best = i;
        }
    }
    return best;
}

KeysDriver::Keys KeysDriver::Decide() {
    Keys k;
    const size_t n = line_.size();
    const Transform& t = car->transform();
    const float v = car->bodySpeed();
    // A point on the road ahead, further the faster it goes.
    float ahead = std::clamp(v * 1.0f, 12.0f, 50.0f);
    const Vector3 p = t.position();
    size_t i = where_;
    {
        const Vector3 a = line_[i], ab = line_[(i + 1) % n] - a;
        ahead += std::clamp(Dot(p - a, ab) / std::max(ab.sqrMagnitude(), 1e-6f), 0.0f, 1.0f) * segment_[i];
    }
    for (size_t steps = 0; steps < n && ahead > segment_[i] && segment_[i] > 0; ++steps) {
        ahead -= segment_[i];
        i = (i + 1) % n;
    }
    const float u = segment_[i] > 0 ? std::clamp(ahead / segment_[i], 0.0f, 1.0f) : 0.0f;
    const Vector3 aim = Lerp(line_[i], line_[(i + 1) % n], u) - p;
    // The wheel that arc to the point ahead needs, against the wheel it sees now (the
    // steering-wheel icon): press toward it, let go when close enough.
    const float side = Dot(aim, t.right()), along = Dot(aim, t.forward());
    const float reach = std::max(std::sqrt(side * side + along * along), 1.0f);
    const float sinAngle = along < 0 ? (side >= 0 ? 1.0f : -1.0f) : side / reach;
    const float needed = std::atan(2 * sinAngle * kWheelbase / reach) * kRadToDeg;
    const float wheel = car->steeringAngle();
    k.right = needed > wheel + kDeadBand;
    k.left = needed < wheel - kDeadBand;
    // The speed the coming bends allow, from the next node on.
    const float allowed = targets_[(where_ + 1) % n];
    k.brake = v > allowed * 1.03f;
    k.throttle = !k.brake && v < allowed;
    return k;
}

void KeysDriver::Update() {
    if (!car || line_.empty()) return;
    VirtualInput& input = Input();
    if (pressingReset_) {
        input.SetButton(buttons::kReset, false, InputSource::Keyboard);
        pressingReset_ = false;
    }
    const float dt = time().deltaTime;
    if (dt <= 0) return;  // paused
    clock_ += dt;

    float distanceSq = 0, height = 0;
    where_ = Nearest(distanceSq, height);
    highest_ = std::max(highest_, height);
    const bool away = distanceSq > kOffRoad * kOffRoad;
    if (away && !away_) ++offRoad_;
    away_ = away;

    if (clock_ >= nextDecision_) {
        pending_.push_back({clock_ + reaction, Decide()});
        nextDecision_ = clock_ + 0.100f + 0.050f * static_cast<float>(Draw01());
    }
    while (!pending_.empty() && pending_.front().first <= clock_) {
        held_ = pending_.front().second;
        pending_.pop_front();
    }
    input.SetAxis(axes::kHorizontal, (held_.right ? 1.0f : 0.0f) - (held_.left ? 1.0f : 0.0f), InputSource::Keyboard);
    input.SetAxis(axes::kVertical, held_.throttle ? 1.0f : 0.0f, InputSource::Keyboard);
    input.SetAxis(axes::kJump, held_.brake ? 1.0f : 0.0f, InputSource::Keyboard);

    const bool trying = held_.throttle && car->motorDemand() != 0;  // not held at the lights
    stuckFor_ = car->bodySpeed() < 2.0f && trying ? stuckFor_ + dt : 0.0f;
    farFor_ = distanceSq > 4 * kOffRoad * kOffRoad ? farFor_ + dt : 0.0f;
    if (stuckFor_ > kStuckFor || farFor_ > kStuckFor) {
        stuckFor_ = farFor_ = 0;
        input.SetButton(buttons::kReset, true, InputSource::Keyboard);
        pressingReset_ = true;
        ++resets_;
        pending_.clear();
    }
}

}  // namespace torvex
