#pragma once
// Turns a circuit file into its race scene: road, kerbs and run-off (all "Terrain"), barriers
// on both sides and round the pit lane, the trigger volumes, grid, start gantry, braking
// markers, racing line, the player's car with its camera rigs, four opponent cars and
// "GameController".

namespace torvex {
class Scene;
}

namespace torvex::circuits {

struct CircuitData;

/// (m) a node's height above the road: where a resting car's origin sits.
inline constexpr float kNodeHeight = 0.0f;
/// (m) the height of a wheel's centre above the road, for clear-path rays.
inline constexpr float kWheelHeight = 0.33f;

void BuildCircuitScene(Scene& scene, const CircuitData& data);

}  // namespace torvex::circuits
