#pragma once
// The checks of `torvex-sim circuits`: a circuit's file is read, its scene built in a runtime of
// its own, and the result measured: on the scene's objects (ray casts for the road under each
// node and clear paths between them) and on the file's geometry (radius, width, reach).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::circuits {

/// The limits every circuit keeps.
struct CircuitLimits {
    double minLength = 1500, maxLength = 3000;    ///< (m) of racing line
    double minRadius = 12;                        ///< (m) of centreline
    double minRoadWidth = 9, maxRoadWidth = 11.5; ///< (m)
    double maxMiss = 6;                           ///< (m) the player's node reach
    double minLap = 60, maxLap = 120;             ///< (s) at the opponents' pace
    double minCorrelation = 0.7;                  ///< built-in node speeds against the curvature's
};

struct CircuitReport {
    int number = 0;
    std::string scene;
    std::string fault;  ///< the file's refusal message; empty when it loaded
    double lengthM = 0;
    int nodes = 0;
    double minRadiusM = 0;
    double roadWidthM = 0;
    std::vector<std::string> gates;  ///< "Finish", "S1", "S2" as met driving from the line
    double drsLengthM = 0;
    bool pitLaneOk = false;
    bool nodesOnRoad = false;
    bool nodesReachable = false;
    double maxMissM = 0;   ///< farthest a car on the road or its kerbs can pass a node
    double lapSeconds = 0; ///< at the opponents' pace on the speeds the race uses
    std::optional<double> builtInCorrelation;  ///< the three circuits with built-in speeds
    std::vector<std::string> problems;         ///< one line per failed check

    bool ok() const { return fault.empty() && problems.empty(); }
};

CircuitReport CheckCircuit(int number, std::string_view scene, const std::string& path,
                           const CircuitLimits& limits = {});

}  // namespace torvex::circuits
