/*
 * Turns a circuit's widths and pit positions into offsets across the road and points in the world.
 * Both pit lane edges follow PitRise, 0 at entry and exit and 1 between the tapers, so the lane
 * swings out from the track and back. The layout keeps a pointer to the data, which must outlive
 * it.
 */
#include "scenes/circuits/circuit_layout.h"

#include <algorithm>
#include <cmath>

namespace torvex::circuits {
namespace {

constexpr double kPitWallGap = 0.5;  // (m) between the wall and the lane's inner edge

double SmoothStep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

}  // namespace

CircuitLayout::CircuitLayout(const CircuitData& data) : data_(&data), line_(data.controlPoints) {
    // The wall stands where the lane's inner edge has cleared it.
    const double taper = std::min(kPitTaper, pitLength() / 3);
    // With the default widths the inner edge clears the wall at a rise of 0.9375, about 42 m into
    // a 50 m taper. The lane is symmetric, so the same distance serves at the exit.
    double x = 0;
    for (; x < taper; x += 0.05)
        if (PitInner(data.pit.entry + x) >= barrierOffset() + kBarrierThickness) break;
    pitWallFrom_ = line_.Wrap(data.pit.entry + x);
    pitWallTo_ = line_.Wrap(data.pit.exit - x);
}

Vector3 CircuitLayout::RoadPoint(double s, double d, double up) const {
    return line_.Offset(s, d, kRoadLift + up);
}

bool CircuitLayout::InPitStretch(double s) const {
    return line_.Ahead(data_->pit.entry, s) <= pitLength();
}

double CircuitLayout::pitLength() const { return line_.Ahead(data_->pit.entry, data_->pit.exit); }

double CircuitLayout::PitRise(double s) const {
    if (!InPitStretch(s)) return 0;
    const double taper = std::min(kPitTaper, pitLength() / 3);
    // The nearer end decides.
    double in = line_.Ahead(data_->pit.entry, s), out = pitLength() - in;
    return SmoothStep(std::min(in, out) / taper);
}

double CircuitLayout::PitOuter(double s) const {
    const double out = kBarrierThickness + kPitWallGap + data_->pit.width;
    return barrierOffset() + out * PitRise(s);
}

double CircuitLayout::PitInner(double s) const { return std::max(kerbEdge(), PitOuter(s) - data_->pit.width); }

Vector3 CircuitLayout::PitLanePoint(double s, double up) const {
    return RoadPoint(s, data_->pit.side * PitCentre(s), up);
}

}  // namespace torvex::circuits
