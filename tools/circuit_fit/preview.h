#pragma once
// A top view of an authored circuit as SVG, to check a fit by eye: road, barriers' line, pit
// lane, gates, DRS zone, braking points and nodes.

#include <string>

#include "circuit_fit/map_trace.h"
#include "scenes/circuits/circuit_file.h"

namespace torvex::circuit_fit {

/// `outline`, when given, is drawn under it: the shape it was fitted to.
void WritePreview(const circuits::CircuitData& data, const std::string& path, const Polyline& outline = {});

}  // namespace torvex::circuit_fit
