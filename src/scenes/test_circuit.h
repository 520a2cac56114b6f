#pragma once
// "TestCircuit": a small clockwise oval for driving tests. Two 200 m straights 80 m apart
// joined by 40 m-radius bends, a 12 m road with 3 m run-off inside walls, the pit lane west
// of the main straight behind a wall, and every gate and zone of a real circuit.
//
//   main straight x = 0, northbound (z 0..200); back straight x = 80, southbound
//   Finish z = 40 (grid of five behind it, on the straight), DRS z = 60..170, S1 and S2 on the back straight
//   at z = 150 and z = 50; pit lane x = -15, PIT-IN z = 25, PIT-BOX z = 100, PIT-OUT z = 175

#include "core/race_setup.h"
#include "platform/engine/math.h"

namespace torvex {

class Scene;

namespace test_circuit {
inline constexpr float kStraight = 200;    ///< (m)
inline constexpr float kBendRadius = 40;   ///< (m) of the centreline
inline constexpr float kRoadHalfWidth = 6; ///< (m)
inline constexpr float kWallOffset = 9;    ///< (m) from the centreline to the wall's face
/// (m) centreline length of one lap
float LapLength();
/// Point on the centreline `s` metres from (0, 0, 0) in driving order, and its heading.
Vector3 CentrePoint(float s, float* headingDeg = nullptr);
}  // namespace test_circuit

/// The race its set-up from the store says (BeginRace), or the one given.
void BuildTestCircuit(Scene& scene);
void BuildTestCircuit(Scene& scene, const RaceSetup& race);

}  // namespace torvex
