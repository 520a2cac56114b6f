#pragma once
// What the physics takes from game code, and the one rule for all of it: NaN and ±infinity
// are refused (the old value stays, and the first refusal of each field or call is logged);
// a finite value outside what the simulation can take is clamped into its range. The ranges
// are here, in one table, so that a caller can see what any field will hold.
//
// The ranges are generous: a real car never comes near them. They stop the numbers that
// would make Bullet or the tyre divide by zero, overflow a square, or run a negative mass.

#include <string>
#include <string_view>

#include "platform/engine/math.h"

namespace torvex {

/// The name a refusal is logged under, and the range a finite value is clamped into (each
/// component of a vector alike).
struct InputRange {
    const char* name;
    float lowest;
    float highest;
};

namespace physics_limits {

// Bodies.
inline constexpr InputRange kMass{"Rigidbody.mass", 0.001f, 1.0e9f};                  // (kg)
inline constexpr InputRange kDrag{"Rigidbody.drag", 0.0f, 1.0e6f};                    // (1/s)
inline constexpr InputRange kAngularDrag{"Rigidbody.angularDrag", 0.0f, 1.0e6f};      // (1/s)
inline constexpr InputRange kCenterOfMass{"Rigidbody.SetCenterOfMass", -1.0e3f, 1.0e3f};  // (m) local
inline constexpr InputRange kVelocity{"Rigidbody.SetVelocity", -1.0e5f, 1.0e5f};      // (m/s)
/// (rad/s) Bullet itself holds a body to a quarter turn a step (94 rad/s at 60 Hz).
inline constexpr InputRange kAngularVelocity{"Rigidbody.SetAngularVelocity", -100.0f, 100.0f};
inline constexpr InputRange kForce{"Rigidbody.AddForce", -1.0e9f, 1.0e9f};            // (N)
inline constexpr InputRange kTorque{"Rigidbody.AddTorque", -1.0e9f, 1.0e9f};          // (N·m)
/// (m) from the centre of mass to where a force acts: a longer lever turns a light body past
/// what a float can spin.
inline constexpr InputRange kForceLever{"Rigidbody.AddForceAtPosition", -1.0e3f, 1.0e3f};

// Poses that game code gives the objects of bodies, colliders and wheels.
/// (m) a body's world position, a collider's or wheel's local one: far past any circuit, near
/// enough that sums of a few of them stay finite.
inline constexpr InputRange kPosition{"Transform position", -1.0e7f, 1.0e7f};

// Colliders.
inline constexpr InputRange kBoxCenter{"BoxCollider.center", -1.0e6f, 1.0e6f};  // (m) local
inline constexpr InputRange kBoxSize{"BoxCollider.size", -1.0e6f, 1.0e6f};      // (m) local; the sign is dropped
inline constexpr InputRange kMeshVertex{"MeshCollider.SetMesh", -1.0e6f, 1.0e6f};  // (m) local

// Wheels.
inline constexpr InputRange kWheelRadius{"WheelCollider.radius", 0.01f, 10.0f};              // (m)
inline constexpr InputRange kWheelMass{"WheelCollider.mass", 0.01f, 1.0e5f};                 // (kg)
inline constexpr InputRange kWheelCenter{"WheelCollider.center", -1.0e3f, 1.0e3f};           // (m) local
inline constexpr InputRange kSuspensionDistance{"WheelCollider.suspensionDistance", 0.0f, 10.0f};  // (m)
inline constexpr InputRange kRollingResistance{"WheelCollider.rollingResistance", 0.0f, 10.0f};
inline constexpr InputRange kMotorTorque{"WheelCollider.motorTorque", -1.0e6f, 1.0e6f};     // (N·m)
inline constexpr InputRange kBrakeTorque{"WheelCollider.brakeTorque", 0.0f, 1.0e6f};        // (N·m)
inline constexpr InputRange kSteerAngle{"WheelCollider.steerAngle", -360.0f, 360.0f};       // (degrees)
inline constexpr InputRange kSpring{"WheelSuspension.spring", 0.0f, 1.0e8f};                // (N/m)
inline constexpr InputRange kDamper{"WheelSuspension.damper", 0.0f, 1.0e7f};                // (N·s/m)
inline constexpr InputRange kTargetPosition{"WheelSuspension.targetPosition", 0.0f, 1.0f};
inline constexpr InputRange kCurveSlip{"WheelFrictionCurve slip", 1.0e-4f, 100.0f};
inline constexpr InputRange kCurveValue{"WheelFrictionCurve value", 0.0f, 100.0f};
inline constexpr InputRange kCurveStiffness{"WheelFrictionCurve.stiffness", 0.0f, 100.0f};

// The world.
inline constexpr InputRange kGravity{"PhysicsWorld.SetGravity", -1.0e3f, 1.0e3f};  // (m/s²)
/// (s) one step: a refused one (not finite, or not above zero) is not taken at all.
inline constexpr InputRange kTimeStep{"PhysicsWorld.FixedStep", 1.0e-5f, 0.1f};

}  // namespace physics_limits

namespace physics_input {

inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(const Vector3& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }
inline bool IsFinite(const Quaternion& q) { return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w); }

float Clamped(float v, const InputRange& range);
Vector3 Clamped(const Vector3& v, const InputRange& range);

std::string Describe(float v);
std::string Describe(const Vector3& v);
std::string Describe(const Quaternion& q);

/// Logs "physics: <what> on '<where>' refused <value>, <outcome>" (without `where` when it is
/// empty), the first time only: `logged` remembers it.
void LogRefusal(bool& logged, std::string_view what, std::string_view where, const std::string& value,
                std::string_view outcome = "kept the value it had");

/// `v` clamped into `range` when it is finite; otherwise false, logged once through `logged`.
template <class T>
bool Take(const T& v, const InputRange& range, bool& logged, std::string_view where, T& out) {
    if (!IsFinite(v)) {
        LogRefusal(logged, range.name, where, Describe(v));
        return false;
    }
    out = Clamped(v, range);
    return true;
}

}  // namespace physics_input

/// A float or Vector3 field that game code sets on the physics. It reads as the plain value;
/// an assignment of NaN or ±infinity is refused and a finite one clamped into `R`.
template <class T, const InputRange& R>
class PhysicsInput {
public:
    PhysicsInput() : value_(physics_input::Clamped(T{}, R)) {}
    PhysicsInput(const T& v) : value_(physics_input::Clamped(T{}, R)) { Set(v); }  // NOLINT: reads as a T
    PhysicsInput(const PhysicsInput&) = default;
    PhysicsInput& operator=(const PhysicsInput& o) { return *this = o.value_; }
    PhysicsInput& operator=(const T& v) {
        Set(v);
        return *this;
    }

    operator const T&() const { return value_; }  // NOLINT: reads as a T
    const T& value() const { return value_; }

private:
    void Set(const T& v) { physics_input::Take(v, R, logged_, {}, value_); }

    T value_;
    bool logged_ = false;
};

}  // namespace torvex
