#pragma once
// "TestFixture": a small world for trying the physics and the cars.
//
//   Ground (tag "Terrain"): a triangle mesh, flat at y = 0 for x < 200 m, then rising at a 6 %
//     grade up to x = 300 m, then flat at 6 m up to x = 400 m; z from −200 to 200 m.
//   Wall: a box whose +x face stands at x = −40 m, from z = 20 to 60 m, 2 m high.
//   Gate: a trigger box 12 m wide (x from −6 to 6 m) across z = 40 m, 3 m high.
//   TestCar: the four-wheel car of BuildTestCar at the origin, facing +z.

#include <string>
#include <string_view>

#include "platform/engine/math.h"

namespace torvex {

class GameObject;
class Scene;

inline constexpr float kFixtureSlopeStartX = 200.0f;  ///< (m)
inline constexpr float kFixtureSlopeEndX = 300.0f;    ///< (m)
inline constexpr float kFixtureSlopeGrade = 0.06f;    ///< rise over run
inline constexpr float kFixtureWallFaceX = -40.0f;    ///< (m)
inline constexpr float kFixtureGateZ = 40.0f;         ///< (m)
inline constexpr float kFixtureGateHalfWidth = 6.0f;  ///< (m)

/// (m) ground height of the fixture at `x`.
float FixtureGroundHeight(float x);

void BuildFixtureScene(Scene& scene);

/// A box collider on a new object at `center` (m, world), `size` its edge lengths (m); a solid
/// one is static, and its builder dresses it.
GameObject& AddBox(Scene& scene, const std::string& name, std::string_view tag, const Vector3& center,
                   const Vector3& size, bool trigger);

/// A 650 kg open-wheel car: a Rigidbody and BoxCollider on "TestCar", a "CenterOfMass" marker
/// child, and wheel children "WheelFL", "WheelFR", "WheelRL", "WheelRR" with WheelColliders.
/// `position` is the ground under the car's middle; the car settles on its springs from there.
GameObject& BuildTestCar(Scene& scene, const Vector3& position, const Quaternion& rotation);

}  // namespace torvex
