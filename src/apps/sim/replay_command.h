#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace torvex::sim {

/// `torvex-sim replay FILE [--json]`: the race of the replay FILE run again headless, as it was
/// driven, on a store in memory that holds what the race began with; its report as `race`
/// prints it, which equals the recorded race's but for the wall-clock figure. Nothing is sent
/// to the race web service. Returns 0 when it ran, 2 for bad arguments, 3 for a replay that is
/// refused (not one, damaged, of another game version or circuit file).
int ReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace torvex::sim
