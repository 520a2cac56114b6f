#pragma once
// The floor scene of the physics benchmarks: five four-wheel cars lapping a 2 km closed road,
// with five sensor rays per car each step, driven by a small shared driver. WrapperWorld runs it
// through our wrapper (Scene, PhysicsWorld, Physics::Raycast): the yardstick that the race's
// own step is held against.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "scenes/fixture_scene.h"

namespace torvex::bench {

inline constexpr float kDt = 1.0f / 60.0f;  // (s) the game's physics step
inline constexpr int kCars = 5;
inline constexpr int kSegments = 1000;          // road cross-sections, 2 m apart
inline constexpr float kHalfWidth = 6.0f;       // (m) road
inline constexpr float kBarrierHeight = 1.0f;   // (m)
inline constexpr float kTargetSpeed = 25.0f;    // (m/s)
// (m) sensor rays: longer than the AI's 3 m so that the angled ones reach the barriers and
// the hit path is measured too.
inline constexpr float kSensorLength = 15.0f;
inline constexpr float kMaxSteer = 30.0f;       // (degrees)

// ---------------------------------------------------------------- the track

/// Centreline: a wobbly loop of 2 km with gentle hills.
inline Vector3 Centre(float t) {
    const float a = t * 2.0f * kPi;
    const float r = 310.0f + 18.0f * std::sin(3.0f * a);
    return {r * std::cos(a), 2.0f * std::sin(2.0f * a), r * std::sin(a)};
}

struct Track {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    std::vector<Vector3> centre;  // one point per cross-section
    float length = 0;             // (m)
};

inline Track MakeTrack() {
    Track t;
    for (int i = 0; i < kSegments; ++i) t.centre.push_back(Centre(static_cast<float>(i) / kSegments));
    for (int i = 0; i < kSegments; ++i) {
        const Vector3 p = t.centre[static_cast<size_t>(i)];
        const Vector3 next = t.centre[static_cast<size_t>((i + 1) % kSegments)];
        const Vector3 prev = t.centre[static_cast<size_t>((i + kSegments - 1) % kSegments)];
        t.length += Distance(p, next);
        const Vector3 along = (next - prev).normalized();
        const Vector3 side = Cross(Vector3::up(), along).normalized();
        const Vector3 left = p - side * kHalfWidth, right = p + side * kHalfWidth;
        // Four vertices a section: left top, left road, right road, right top.
        t.vertices.insert(t.vertices.end(),
                          {left + Vector3::up() * kBarrierHeight, left, right, right + Vector3::up() * kBarrierHeight});
    }
    for (int i = 0; i < kSegments; ++i) {
        const int a = 4 * i, b = 4 * ((i + 1) % kSegments);
        for (int k = 0; k < 3; ++k)
            t.triangles.insert(t.triangles.end(), {a + k, b + k, b + k + 1, a + k, b + k + 1, a + k + 1});
    }
    return t;
}

inline const Track& TheTrack() {
    static const Track track = MakeTrack();
    return track;
}

inline Vector3 StartPosition(int car) { return TheTrack().centre[static_cast<size_t>(car * kSegments / kCars)]; }

inline Quaternion StartRotation(int car) {
    const auto& c = TheTrack().centre;
    const size_t i = static_cast<size_t>(car * kSegments / kCars);
    Vector3 along = c[(i + 1) % c.size()] - c[i];
    along.y = 0;
    return Quaternion::LookRotation(along);
}

// ---------------------------------------------------------------- the driver (shared)

struct Controls {
    float motor, brake, steer;
};

/// Steers at the centreline a little ahead, holds the target speed. `hint` keeps the nearest
/// section between calls.
inline Controls Drive(const Vector3& pos, const Vector3& forward, const Vector3& right, float speed, size_t& hint) {
    const auto& c = TheTrack().centre;
    for (int k = 0; k < 8; ++k) {  // sections are 2 m apart: a step moves less than one
        const size_t n = (hint + 1) % c.size();
        if (Distance(c[n], pos) < Distance(c[hint], pos)) hint = n;
    }
    const Vector3 aim = c[(hint + 10) % c.size()] - pos;
    const float steer = std::clamp(std::atan2(Dot(aim, right), Dot(aim, forward)) * kRadToDeg * 1.5f, -kMaxSteer, kMaxSteer);
    if (speed < kTargetSpeed) return {250.0f, 0.0f, steer};
    return {0.0f, speed > kTargetSpeed + 2.0f ? 200.0f : 0.0f, steer};
}

/// Sensor rays of the AI: two points ahead of the car, straight and 30° outward, and straight again.
template <class Cast>
inline int Sensors(const Vector3& pos, const Vector3& forward, const Vector3& right, const Vector3& up, Cast&& cast) {
    const Vector3 origin = pos + forward * 0.5f + up * 0.2f;
    const Vector3 r = origin + right * 0.2f, l = r - right * 0.4f;
    const float s = std::sin(30.0f * kDegToRad), co = std::cos(30.0f * kDegToRad);
    int hits = 0;
    hits += cast(r, forward);
    hits += cast(r, forward * co + right * s);
    hits += cast(l, forward);
    hits += cast(l, forward * co - right * s);
    hits += cast(l, forward);
    return hits;
}

// ---------------------------------------------------------------- (a) through the wrapper

struct WrapperCar {
    GameObject* object;
    Rigidbody* body;
    std::array<WheelCollider*, 4> wheels;  // FL FR RL RR
    size_t hint;
};

class WrapperWorld {
public:
    WrapperWorld() {
        rt_.scenes().Register("bench", [](Scene& s) {
            GameObject& road = s.CreateObject("Road");
            road.tag = "Terrain";
            Track t = TheTrack();
            road.AddComponent<MeshCollider>().SetMesh(std::move(t.vertices), std::move(t.triangles));
            for (int i = 0; i < kCars; ++i)
                BuildTestCar(s, StartPosition(i), StartRotation(i)).name = "Car" + std::to_string(i);
        });
        rt_.scenes().LoadSceneNow("bench");
        scene_ = &rt_.scenes().active();
        world_ = &scene_->System<PhysicsWorld>();
        for (int i = 0; i < kCars; ++i) {
            GameObject* g = scene_->Find("Car" + std::to_string(i));
            WrapperCar c{g, g->GetComponent<Rigidbody>(), {}, static_cast<size_t>(i * kSegments / kCars)};
            const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
            for (size_t w = 0; w < 4; ++w)
                c.wheels[w] = g->transform().Find(names[w])->gameObject().GetComponent<WheelCollider>();
            cars_.push_back(c);
        }
    }

    void Step() {
        for (WrapperCar& c : cars_) {
            const Transform& t = c.object->transform();
            const Vector3 pos = t.position(), fwd = t.forward(), right = t.right(), up = t.up();
            const Controls in = Drive(pos, fwd, right, c.body->velocity().magnitude(), c.hint);
            c.wheels[2]->motorTorque = c.wheels[3]->motorTorque = in.motor;
            for (WheelCollider* w : c.wheels) w->brakeTorque = in.brake;
            c.wheels[0]->steerAngle = c.wheels[1]->steerAngle = in.steer;
            hits_ += Sensors(pos, fwd, right, up, [&](const Vector3& o, const Vector3& d) {
                RaycastHit hit;
                return Physics::Raycast(*scene_, o, d, hit, kSensorLength) ? 1 : 0;
            });
        }
        world_->FixedStep(kDt);
    }

    int hits() const { return hits_; }
    float speed() const { return cars_[0].body->velocity().magnitude(); }

private:
    Runtime rt_;
    Scene* scene_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    std::vector<WrapperCar> cars_;
    int hits_ = 0;
};

}  // namespace torvex::bench
