#pragma once
// A circuit file of data/circuits/ (the format is described in data/circuits/README.md): what
// it holds, read and checked at the edge, and written back by the authoring tool.
//
// Every lap position is metres along the centreline from the spline's start; every lateral
// offset is metres to the right of the driving direction.

#include <array>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/result.h"

namespace torvex::circuits {

inline constexpr int kFormatVersion = 1;

struct PitLaneData {
    int side = 1;           ///< +1 right of the driving direction, -1 left
    double entry = 0;       ///< (m) lap position where the lane leaves the track
    double box = 0;         ///< (m) the player's box
    double exit = 0;        ///< (m) where it rejoins
    double width = 6.5;     ///< (m)
};

struct CircuitData {
    /// FNV-1a 64 of the file's bytes, as LoadCircuitFile read them: which file a race ran on.
    uint64_t sourceHash = 0;
    int number = 0;                     ///< catalogue selection number
    std::string scene;                  ///< catalogue scene name
    bool clockwise = true;
    std::vector<Vector3> controlPoints; ///< (m) x east, y up, z north
    double roadWidth = 10;              ///< (m) kerb to kerb
    double kerbWidth = 0.7;             ///< (m) each side
    double runoffWidth = 2.5;           ///< (m) each side, kerb to barrier
    double finish = 0, s1 = 0, s2 = 0;  ///< (m) gate lap positions
    double drsIn = 0, drsOut = 0;       ///< (m)
    double firstBrakingFrom = 0, firstBrakingTo = 0;  ///< (m) the "Frenaje1Lap" volume
    std::vector<double> brakeMarkersFirstLap;  ///< (m) braking points shown on the opening lap
    std::vector<double> brakeMarkers;          ///< (m) those of the later laps
    PitLaneData pit;
    std::vector<std::array<double, 2>> nodes;  ///< racing line: (lap position, offset) in node order
    std::vector<int> nodeSpeeds;               ///< (m/s) stored target per node, in node order
};

/// Reads `text` as the circuit file `name`; a fault fails with one line naming the file and the
/// fault.
Result<CircuitData> ParseCircuit(const std::string& text, const std::string& name);

/// Reads the file at `path`, as ParseCircuit.
Result<CircuitData> LoadCircuitFile(const std::string& path);

/// The file text for `data`: lap positions to centimetres, points to millimetres.
std::string CircuitToJson(const CircuitData& data);

}  // namespace torvex::circuits
