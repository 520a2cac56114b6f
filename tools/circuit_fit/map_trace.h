#pragma once
// The outline to fit a circuit to: a reference map read at authoring time (GeoJSON LineString
// of longitude/latitude), or the hand-drawn street plan of the circuit that has no map. The
// result is a closed polyline in metres (x east, y north), in racing order, starting at the
// map's first point.

#include <string>
#include <vector>

namespace torvex::circuit_fit {

struct Point2 {
    double x = 0, y = 0;
};

using Polyline = std::vector<Point2>;

/// Reads and projects a map; false with `error` set when it cannot.
bool ReadMap(const std::string& path, Polyline& out, std::string& error);

/// The street plan of circuit 22, a city-centre layout of the project's own.
Polyline StreetPlan();

double SignedArea(const Polyline& p);  ///< positive anticlockwise seen from above
double PolylineLength(const Polyline& p);
/// Reverses the driving direction, keeping the first point first.
void Reverse(Polyline& p);
/// Points every `spacing` metres along the closed polyline, from its first point.
Polyline Resample(const Polyline& p, double spacing);

}  // namespace torvex::circuit_fit
