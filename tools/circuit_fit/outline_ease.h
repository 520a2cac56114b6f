#pragma once
// Easing an outline before the spline is fitted to it: rounding bends that are too tight for
// the game and moving apart parts of the lap that would share their barriers. Both work on a
// dense closed polyline and change it only where a rule is broken.

#include "circuit_fit/map_trace.h"

namespace torvex::circuit_fit {

/// Rounds every stretch whose radius is under `minRadius` (m).
void EaseBends(Polyline& p, double minRadius);

/// Pushes apart points that lie closer than `clearance` (m) while far apart along the lap,
/// except near the places where the lap crosses itself on a bridge.
void EaseCrowding(Polyline& p, double clearance);

/// A few passes of neighbour averaging: takes out the map's jitter.
void Smooth(Polyline& p, int passes);

}  // namespace torvex::circuit_fit
