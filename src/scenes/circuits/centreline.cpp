/*
 * Treats a ring of control points as a closed uniform cubic B-spline and answers questions about
 * it by distance travelled. The constructor walks the curve once, recording parameter, running
 * length and x, z at even parameter steps. Queries by distance wrap it into one lap, turn it into
 * a parameter through that table, then evaluate the spline there; Project goes the other way, from
 * a point to a distance. Lengths, directions and curvature are horizontal, so height never affects
 * them.
 */
#include "scenes/circuits/centreline.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace torvex::circuits {
namespace {

constexpr int kStepsPerSpan = 96;  // arc-length table rows per span: centimetre accuracy

}  // namespace

Centreline::Centreline(std::vector<Vector3> controlPoints) : control_(std::move(controlPoints)) {
    assert(control_.size() >= 4);
    // One row more than the steps: the last, at u = control_.size(), closes the loop and holds the
    // full length. Four points give 384 steps and 385 rows.
    const size_t rows = control_.size() * kStepsPerSpan;
    tableU_.reserve(rows + 1);
    tableS_.reserve(rows + 1);
    Eval prev = Evaluate(0);
    double s = 0;
    minSpeed_ = 1e300;
    for (size_t i = 0; i <= rows; ++i) {
        double u = static_cast<double>(i) / kStepsPerSpan;
        Eval e = Evaluate(u);
        minSpeed_ = std::min(minSpeed_, std::hypot(e.dx, e.dz));
        if (i > 0) s += std::hypot(e.x - prev.x, e.z - prev.z);
        tableU_.push_back(u);
        tableS_.push_back(s);
        tableX_.push_back(e.x);
        tableZ_.push_back(e.z);
        prev = e;
    }
    length_ = s;
}

// Any u works, as whole laps drop out: with 10 points, u = -0.25 gives t = 0.75 in span 9,
// blending points 8, 9, 0 and 1. At t = 0 the weights are 1/6, 4/6, 1/6 and 0, so the curve passes
// near its control points, not necessarily through them.
Centreline::Eval Centreline::Evaluate(double u) const {
    const int m = static_cast<int>(control_.size());
    double span = std::floor(u);
    double t = u - span;
    int i = static_cast<int>(span) % m;
    if (i < 0) i += m;
    const double t2 = t * t, t3 = t2 * t, mt = 1 - t;
    const double b[4] = {mt * mt * mt / 6, (3 * t3 - 6 * t2 + 4) / 6, (-3 * t3 + 3 * t2 + 3 * t + 1) / 6, t3 / 6};
    const double db[4] = {-mt * mt / 2, (3 * t2 - 4 * t) / 2, (-3 * t2 + 2 * t + 1) / 2, t2 / 2};
    const double ddb[4] = {mt, 3 * t - 2, -3 * t + 1, t};
    Eval e{};
    for (int k = 0; k < 4; ++k) {
        int at = i + k - 1;  // i is in 0..m−1
        if (at < 0) at += m;
        if (at >= m) at -= m;
        const Vector3& c = control_[static_cast<size_t>(at)];
        e.x += b[k] * c.x;
        e.y += b[k] * c.y;
        e.z += b[k] * c.z;
        e.dx += db[k] * c.x;
        e.dz += db[k] * c.z;
        e.ddx += ddb[k] * c.x;
        e.ddz += ddb[k] * c.z;
    }
    return e;
}

double Centreline::Wrap(double s) const {
    // fmod keeps the sign of s: on a lap of 100, -30 stays -30 and becomes 70 below.
    s = std::fmod(s, length_);
    return s < 0 ? s + length_ : s;
}

double Centreline::ParamAt(double s) const {
    s = Wrap(s);
    auto it = std::upper_bound(tableS_.begin(), tableS_.end(), s);
    // A tiny negative s can round up to exactly length_ in Wrap; upper_bound then returns the end,
    // and the clamp keeps hi on the last row.
    size_t hi = std::clamp<size_t>(static_cast<size_t>(it - tableS_.begin()), 1, tableS_.size() - 1);
    size_t lo = hi - 1;
    double span = tableS_[hi] - tableS_[lo];
    double f = span > 0 ? (s - tableS_[lo]) / span : 0;
    return tableU_[lo] + f * (tableU_[hi] - tableU_[lo]);
}

Vector3 Centreline::PositionOf(const Eval& e) {
    return {static_cast<float>(e.x), static_cast<float>(e.y), static_cast<float>(e.z)};
}

Vector3 Centreline::TangentOf(const Eval& e) {
    double n = std::hypot(e.dx, e.dz);
    return {static_cast<float>(e.dx / n), 0, static_cast<float>(e.dz / n)};
}

Vector3 Centreline::Position(double s) const { return PositionOf(Evaluate(ParamAt(s))); }

Vector3 Centreline::Tangent(double s) const { return TangentOf(Evaluate(ParamAt(s))); }

// Heading along +z, right is +x.
Vector3 Centreline::Right(double s) const {
    Vector3 t = Tangent(s);
    return {t.z, 0, -t.x};
}

// 0 along +z, 90 along +x.
float Centreline::HeadingDeg(double s) const {
    Vector3 t = Tangent(s);
    return static_cast<float>(std::atan2(t.x, t.z) * 180.0 / 3.14159265358979323846);
}

// Signed: positive where the road bends right, 0.02 on a right-hand bend of radius 50.
double Centreline::Curvature(double s) const {
    Eval e = Evaluate(ParamAt(s));
    double speed2 = e.dx * e.dx + e.dz * e.dz;
    // Heading atan2(x', z') grows to the right: dθ/du = (z'x'' - x'z'') / |P'|².
    return (e.dz * e.ddx - e.dx * e.ddz) / (speed2 * std::sqrt(speed2));
}

Vector3 Centreline::Offset(double s, double d, double up) const {
    // Position and Right from one evaluation: the circuit's meshes take several points a metre.
    const Eval e = Evaluate(ParamAt(s));
    const Vector3 p = PositionOf(e), t = TangentOf(e);
    const Vector3 r{t.z, 0, -t.x};  // as Right
    return {p.x + static_cast<float>(d) * r.x, p.y + static_cast<float>(up), p.z + static_cast<float>(d) * r.z};
}

Centreline::Projection Centreline::Project(const Vector3& p) const {
    size_t best = 0;
    double bestD2 = 1e300;
    // Skips the last row, which repeats the first point.
    for (size_t i = 0; i + 1 < tableS_.size(); ++i) {
        double dx = tableX_[i] - p.x, dz = tableZ_[i] - p.z;
        double d2 = dx * dx + dz * dz;
        if (d2 < bestD2) {
            bestD2 = d2;
            best = i;
        }
    }
    // Refine on the rows either side by ternary search of the distance.
    auto dist2 = [&](double s) {
        Vector3 q = Position(s);
        double dx = q.x - p.x, dz = q.z - p.z;
        return dx * dx + dz * dz;
    };
    double step = length_ / static_cast<double>(tableS_.size() - 1);
    // Near the start line these bounds may leave the lap; Position wraps them. Each pass keeps two
    // thirds of the bracket, so 40 leave about a ten-millionth.
    double lo = tableS_[best] - 1.5 * step, hi = tableS_[best] + 1.5 * step;
    for (int it = 0; it < 40; ++it) {
        double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (dist2(a) < dist2(b))
            hi = b;
        else
            lo = a;
    }
    Projection out;
    out.s = Wrap((lo + hi) / 2);
    Vector3 q = Position(out.s);
    Vector3 r = Right(out.s);
    double dx = p.x - q.x, dz = p.z - q.z;
    out.distance = std::hypot(dx, dz);
    // Signed, positive to the right, whereas distance is never negative.
    out.d = dx * r.x + dz * r.z;
    return out;
}

double Centreline::MinRadius(double* at) const {
    double best = 1e300, where = 0;
    for (double s = 0; s < length_; s += 0.5) {
        double k = std::abs(Curvature(s));
        // Straights count as a huge radius, avoiding division by zero.
        double r = k > 1e-12 ? 1 / k : 1e12;
        if (r < best) {
            best = r;
            where = s;
        }
    }
    if (at) *at = where;
    return best;
}

}  // namespace torvex::circuits
