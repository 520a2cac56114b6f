#pragma once
// Fitting the circuit's closed cubic B-spline to an outline, then easing it until it keeps the
// game's rules: the length asked for, no bend tighter than the smallest radius, and every two
// parts of the lap far enough apart for their barriers (except where one passes over the other).

#include <utility>
#include <vector>

#include "circuit_fit/map_trace.h"

namespace torvex::circuit_fit {

/// Least-squares control points of a closed uniform cubic B-spline through `outline`, with a
/// light bending penalty. `m` control points.
std::vector<Point2> FitSpline(const Polyline& outline, int m);

/// Spline point and derivatives at parameter u in [0, m).
Point2 SplinePoint(const std::vector<Point2>& c, double u);
/// (1/m) signed curvature at u, positive turning right (x east, y north).
double SplineCurvature(const std::vector<Point2>& c, double u);
double SplineLength(const std::vector<Point2>& c);
/// Parameter of the spline point nearest `p`.
double NearestParam(const std::vector<Point2>& c, const Point2& p);

struct RelaxGoal {
    double length = 2300;     ///< (m)
    double minRadius = 13;    ///< (m)
    double clearance = 22;    ///< (m) centreline to centreline between parts of the lap
    /// Parameter pairs where the lap crosses itself on a bridge: no clearance asked there.
    std::vector<std::pair<double, double>> crossings;
};

struct RelaxResult {
    double minRadius = 0;
    int closePairs = 0;
    int iterations = 0;
};

RelaxResult Relax(std::vector<Point2>& c, const RelaxGoal& goal);

/// Parameter pairs where the spline crosses itself.
std::vector<std::pair<double, double>> SelfCrossings(const std::vector<Point2>& c);

}  // namespace torvex::circuit_fit
