#pragma once
// Target speeds from a centreline's curvature, the node speeds stored in circuit files, and the
// lap time they give.
//
// The profile is what a car may do at each metre of the lap: sqrt(lateral × radius) in the
// bends, capped at the top speed, then lowered wherever the car could not brake in time for a
// slower metre ahead. A node's stored speed is the lowest profile speed on the stretch that
// leads to it, because the opponents brake for node k from the moment they leave node k-1.

#include <span>
#include <vector>

#include "scenes/circuits/centreline.h"

namespace torvex::circuits {

/// What the stored speeds ask of the car: below the tyres' limit, so that the hardest
/// difficulty's +3 m/s still holds the road.
struct SpeedModel {
    double lateral = 7.5;  ///< (m/s²) cornering
    double braking = 6.5;  ///< (m/s²) planned deceleration
    double top = 38;       ///< (m/s) the opponents' cap is 150 km/h of wheel speed
};

/// How an opponent drives to its targets: full throttle below the target, full brakes above.
struct PaceModel {
    double accel = 5.0;     ///< (m/s²) 2 × 600 N·m on 0.33 m wheels, 650 kg
    double braking = 11.0;  ///< (m/s²) 4 × 700 N·m, less what the tyres give away
    double top = 41.0;      ///< (m/s) wheel-speed cap
    double allowance = 0;   ///< (m/s) the difficulty's extra speed
};

/// (m/s) the profile at s = 0, step, 2·step ... up to the lap length.
std::vector<double> SpeedProfile(const Centreline& line, const SpeedModel& model, double step = 1.0);

/// Lowest profile value on the stretch (from, to] of the lap (wrapping).
double ProfileMin(const std::vector<double>& profile, double step, double lapLength, double from, double to);

/// Whole m/s per node: the lowest profile speed between the node before and this one.
/// `nodeS` holds the nodes' lap positions in node order (any start, increasing round the lap).
std::vector<int> NodeSpeeds(const std::vector<double>& profile, double step, double lapLength,
                            const std::vector<double>& nodeS);

/// (s) one flying lap of a car that keeps node k's target from node k-1 to node k.
double LapTime(double lapLength, const std::vector<double>& nodeS, std::span<const int> speeds,
               const PaceModel& pace = {});

/// Pearson correlation of two equally long lists; 0 when either is constant.
double Correlation(std::span<const double> a, std::span<const double> b);

}  // namespace torvex::circuits
