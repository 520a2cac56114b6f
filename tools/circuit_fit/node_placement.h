#pragma once
// Where the racing line's nodes go. Lap positions here are metres after the finish line; the
// profiles are sampled every metre from it.

#include <span>
#include <vector>

namespace torvex::circuit_fit {

/// (m) the longest a node may be from the one before at each metre: short in tight bends, so
/// that a car aiming at the next node cuts inside the bend by no more than `sag` metres.
std::vector<double> MaxGaps(const std::vector<double>& radiusAhead, double sag, double longest);

/// Nodes along the lap at the spacing the bends allow, the first just past the line.
std::vector<double> SpacedNodes(const std::vector<double>& maxGap, double lapLength);

struct TableFit {
    std::vector<double> nodes;  ///< (m) after the line
    double correlation = 0;     ///< of the table with the stored speeds at those nodes
};

/// Exactly table.size() nodes, placed so that the curvature speeds at them follow the table:
/// dynamic programming over node positions, fitting speed ≈ a·table + b and refitting a, b.
/// `drivable` is a looser profile that each table entry must stay under.
TableFit FitTable(const std::vector<double>& profile, const std::vector<double>& drivable,
                  const std::vector<double>& maxGap, std::span<const int> table);

}  // namespace torvex::circuit_fit
