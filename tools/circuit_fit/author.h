#pragma once
// One circuit, from outline to circuit file: fit, scale, ease, lift, then lay out the line,
// pit lane, gates, zones and racing line, and compute the node speeds.

#include <span>
#include <string>

#include "circuit_fit/map_trace.h"
#include "circuit_fit/venues.h"
#include "scenes/circuits/circuit_file.h"

namespace torvex::circuit_fit {

struct AuthorReport {
    double minRadius = 0;     ///< (m)
    int closePairs = 0;       ///< parts of the lap still too close after easing
    double lapSeconds = 0;    ///< at the opponents' pace
    double correlation = -2;  ///< built-in table against the stored speeds; -2 when none
    double maxGrade = 0;
    int relaxIterations = 0;
    double fittedRadius = 0;  ///< (m) before easing
    Polyline outline;         ///< the outline at game scale, to compare by eye
};

/// `builtIn` is the AI's own speed list for this circuit, or empty.
circuits::CircuitData Author(const Venue& venue, Polyline outline, std::span<const int> builtIn, AuthorReport& report);

}  // namespace torvex::circuit_fit
