#pragma once
// A headless runtime with one scene loaded, and a handle on a four-wheel test car.

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "platform/engine/runtime.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "scenes/fixture_scene.h"

namespace torvex::testing {

inline RuntimeConfig ConfigWithStep(float fixedStep, uint64_t seed = 1) {
    RuntimeConfig c;
    c.fixedDeltaTime = fixedStep;
    c.seed = seed;
    return c;
}

struct TestCar {
    GameObject* object = nullptr;
    Rigidbody* body = nullptr;
    WheelCollider* fl = nullptr;
    WheelCollider* fr = nullptr;
    WheelCollider* rl = nullptr;
    WheelCollider* rr = nullptr;

    explicit TestCar(GameObject& car) : object(&car), body(car.GetComponent<Rigidbody>()) {
        auto wheel = [&car](const char* name) {
            return car.transform().Find(name)->gameObject().GetComponent<WheelCollider>();
        };
        fl = wheel("WheelFL");
        fr = wheel("WheelFR");
        rl = wheel("WheelRL");
        rr = wheel("WheelRR");
    }
    std::array<WheelCollider*, 4> wheels() const { return {fl, fr, rl, rr}; }

    /// Rear-wheel drive (N·m each), brake on all four (N·m), steer on the front (degrees).
    void Drive(float motor, float brake = 0.0f, float steer = 0.0f) const {
        rl->motorTorque = rr->motorTorque = motor;
        for (WheelCollider* w : wheels()) w->brakeTorque = brake;
        fl->steerAngle = fr->steerAngle = steer;
    }

    Vector3 position() const { return object->transform().position(); }
    Vector3 forward() const { return object->transform().forward(); }
    float speed() const { return body->velocity().magnitude(); }                  ///< (m/s)
    float forwardSpeed() const { return Dot(body->velocity(), forward()); }      ///< (m/s)
    /// (degrees) heading about y, positive turned right from +z.
    float heading() const {
        Vector3 f = forward();
        return std::atan2(f.x, f.z) * kRadToDeg;
    }
    /// (km/h) the game's speed measure from a wheel's spin.
    static float WheelKmh(const WheelCollider& w) { return w.radius * 6.2831855f * w.rpm() * 60.0f / 1000.0f; }
};

class PhysicsContext {
public:
    explicit PhysicsContext(float fixedStep = 1.0f / 120.0f, SceneBuilder builder = BuildFixtureScene,
                            uint64_t seed = 1)
        : rt(ConfigWithStep(fixedStep, seed)) {
        rt.scenes().Register("t", std::move(builder));
        rt.scenes().LoadSceneNow("t");
    }

    Scene& scene() { return rt.scenes().active(); }
    PhysicsWorld& world() { return scene().System<PhysicsWorld>(); }
    TestCar car(const std::string& name = "TestCar") { return TestCar(*scene().Find(name)); }

    void Step(long frames = 1) { rt.RunFrames(frames); }
    void Simulate(double seconds) { rt.RunSeconds(seconds); }

    Runtime rt;
};

/// The fixture with its car placed elsewhere.
inline SceneBuilder FixtureWithCarAt(Vector3 position, Quaternion rotation) {
    return [position, rotation](Scene& s) {
        BuildFixtureScene(s);
        GameObject* car = s.FindIncludingInactive("TestCar");
        car->transform().SetPositionAndRotation(position, rotation);
    };
}

/// Rotation facing along +x (yaw 90°) and pitched to lie on a grade (rise over run).
inline Quaternion FacingPlusXOnGrade(float grade) {
    return Quaternion::Euler(-std::atan(grade) * kRadToDeg, 90.0f, 0.0f);
}

}  // namespace torvex::testing
