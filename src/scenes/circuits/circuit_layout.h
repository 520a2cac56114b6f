#pragma once
// Where a circuit's pieces go, worked out from its file: the widths across the road, the pit
// lane's shape, and the stretches its walls cover. The scene builder and the checks of
// `torvex-sim circuits` both use it, so they agree on every position.

#include "scenes/circuits/centreline.h"
#include "scenes/circuits/circuit_file.h"

namespace torvex::circuits {

class CircuitLayout {
public:
    static constexpr double kBarrierThickness = 1.0;  ///< (m)
    static constexpr double kPitTaper = 50.0;         ///< (m) along the lap, each end of the lane
    static constexpr double kRoadLift = 0.02;         ///< (m) road above the centreline's height
    static constexpr float kKerbLift = 0.005f;        ///< (m) kerbs a little proud of the road
    static constexpr float kRunoffDrop = 0.02f;       ///< (m) run-off a little below it

    explicit CircuitLayout(const CircuitData& data);

    const CircuitData& data() const { return *data_; }
    const Centreline& line() const { return line_; }

    double halfRoad() const { return data_->roadWidth / 2; }
    /// (m) from the centreline to the kerbs' outer edge: all of it is road a car may use.
    double kerbEdge() const { return halfRoad() + data_->kerbWidth; }
    /// (m) from the centreline to a barrier's road face.
    double barrierOffset() const { return kerbEdge() + data_->runoffWidth; }

    /// Road surface under lap position s, d metres to the right.
    Vector3 RoadPoint(double s, double d, double up = 0) const;

    // The pit lane. Offsets are unsigned, measured out on the pit side.
    bool InPitStretch(double s) const;   ///< between pit entry and exit
    double pitLength() const;            ///< (m) along the lap, entry to exit
    /// (m) the lane's outer edge: the barrier line at both ends, out by a lane and a wall between.
    double PitOuter(double s) const;
    /// (m) the lane's inner edge (the kerb edge where the lane still opens onto the track).
    double PitInner(double s) const;
    double PitCentre(double s) const { return (PitInner(s) + PitOuter(s)) / 2; }
    /// Lap positions where the wall between lane and track starts and ends.
    double pitWallFrom() const { return pitWallFrom_; }
    double pitWallTo() const { return pitWallTo_; }
    Vector3 PitLanePoint(double s, double up = 0) const;

private:
    double PitRise(double s) const;  // 0 at the lane's ends, 1 where it runs beside the track

    const CircuitData* data_;
    Centreline line_;
    double pitWallFrom_ = 0, pitWallTo_ = 0;
};

}  // namespace torvex::circuits
