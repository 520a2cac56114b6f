#pragma once
// Turns a circuit file into its race scene: road, kerbs and run-off (all "Terrain"), barriers
// on both sides and round the pit lane, unseen walls round the ground's edge, the trigger
// volumes, grid, start gantry, braking markers, racing line, the player's car with its camera
// rigs, four opponent cars and "GameController". Its look in a view is DressCircuit's.

#include <vector>

#include "core/race_setup.h"
#include "platform/engine/scene.h"
#include "scenes/circuits/circuit_file.h"

namespace torvex {
class Semaforo;
}

namespace torvex::circuits {

/// What the builder leaves for dressing the circuit in a view (circuit_scenery.h): the
/// circuit's file and its surface objects. Headless runs never read it.
struct CircuitParts : SceneSystem {
    explicit CircuitParts(Scene&) {}
    struct Piece {
        double from = 0, span = 0;  ///< (m) the stretch of lap the piece covers
        GameObject* road = nullptr;
        GameObject* kerbs = nullptr;
        GameObject* runOff = nullptr;
    };
    CircuitData data;
    std::vector<Piece> pieces;  ///< in lap order
    GameObject* pitLane = nullptr;
    GameObject* ground = nullptr;
    /// One block of a barrier: its run object carries the colliders of several blocks.
    struct Block {
        Vector3 centre;         ///< (m) world
        float headingDeg = 0;   ///< its length along this heading
        Vector3 size;           ///< (m) thickness, height, length
        GameObject* run = nullptr;
    };
    GameObject* barriers = nullptr;     ///< parent of every barrier run
    std::vector<Block> barrierBlocks;   ///< in the order they were laid, run by run
    bool dressed = false;
};

/// (m) a node's height above the road: where a resting car's origin sits.
inline constexpr float kNodeHeight = 0.0f;
/// (m) the height of a wheel's centre above the road, for clear-path rays.
inline constexpr float kWheelHeight = 0.33f;

/// Slots on every circuit's grid: the five of a race and room for an online game's players.
inline constexpr int kGridSlots = 8;

/// What every scene on a circuit stands on, without its cars: the surfaces, barriers, trigger
/// volumes, braking markers, racing line, start gantry and grid.
struct CircuitWorld {
    Transform* path = nullptr;
    Semaforo* gantry = nullptr;
    std::vector<Transform*> grid;          ///< kGridSlots slots, slot 0 at the front
    std::vector<float> gridHeadingsDeg;    ///< (degrees) each slot's yaw, 0 facing +z
    GameObject* brakeMarkersFirstLap = nullptr;
    GameObject* brakeMarkers = nullptr;
};
CircuitWorld BuildCircuitWorld(Scene& scene, const CircuitData& data);

/// The circuit's race: its world, the player's car, four opponents and "GameController"; the
/// race its set-up from the store says (BeginRace), or the one given.
void BuildCircuitScene(Scene& scene, const CircuitData& data);
void BuildCircuitScene(Scene& scene, const CircuitData& data, const RaceSetup& race);

}  // namespace torvex::circuits
