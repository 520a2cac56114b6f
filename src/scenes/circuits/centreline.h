#pragma once
// A circuit's centreline: a closed uniform cubic B-spline through its control points, measured
// by arc length in the ground plane.
//
// Lap positions `s` are metres along the centreline from the curve's start (parameter 0); every
// query wraps `s` into [0, length). Lateral offsets `d` are metres to the right of the driving
// direction. Curvature is horizontal and signed: positive where the road turns right. The
// B-spline keeps curvature continuous, so a corner's radius is a property of the curve and not
// of where its points happen to fall.

#include <vector>

#include "platform/engine/math.h"

namespace torvex::circuits {

class Centreline {
public:
    /// Control points (m): x east, y up, z north. At least 4, none repeated back to back.
    explicit Centreline(std::vector<Vector3> controlPoints);

    const std::vector<Vector3>& controlPoints() const { return control_; }
    double length() const { return length_; }  ///< (m)
    /// (m per control span) the slowest the curve runs at any row of its arc-length table: near
    /// 0 where it stops and turns back on itself, and its direction there is undefined.
    double minSpeed() const { return minSpeed_; }

    double Wrap(double s) const;
    /// (m) how far `to` lies ahead of `from` along the lap, in [0, length).
    double Ahead(double from, double to) const { return Wrap(to - from); }

    Vector3 Position(double s) const;
    /// Unit, horizontal, in the driving direction.
    Vector3 Tangent(double s) const;
    /// Unit, horizontal, to the driver's right.
    Vector3 Right(double s) const;
    /// (degrees) yaw of the driving direction: 0 faces +z, positive turns right.
    float HeadingDeg(double s) const;
    /// (1/m) signed horizontal curvature, positive turning right.
    double Curvature(double s) const;
    /// The point `d` metres to the right of the centreline at `s`, `up` metres above it.
    Vector3 Offset(double s, double d, double up = 0) const;

    struct Projection {
        double s = 0;         ///< (m) lap position of the nearest centreline point
        double d = 0;         ///< (m) signed offset to the right
        double distance = 0;  ///< (m) horizontal distance to it
    };
    /// Nearest centreline point to `p` in the ground plane.
    Projection Project(const Vector3& p) const;

    /// (m) smallest radius anywhere on the lap, and where.
    double MinRadius(double* at = nullptr) const;

private:
    struct Eval {
        double x, y, z;     // position
        double dx, dz;      // first derivative in the ground plane
        double ddx, ddz;    // second derivative
    };
    Eval Evaluate(double u) const;
    double ParamAt(double s) const;
    static Vector3 PositionOf(const Eval& e);
    static Vector3 TangentOf(const Eval& e);  ///< unit, in the ground plane

    std::vector<Vector3> control_;
    std::vector<double> tableU_, tableS_;  // arc-length table, one row per sub-step
    std::vector<double> tableX_, tableZ_;  // positions of the rows, for projection
    double length_ = 0;
    double minSpeed_ = 0;
};

}  // namespace torvex::circuits
