#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace torvex::sim {

/// `torvex-sim race --circuit N|SCENE [--type 1..6] [--laps L] [--difficulty 1..3]
///  [--prefs FILE] [--seed S] [--driver bot|idle] [--pace P] [--max-seconds T] [--next-race]
///  [--replay FILE] [--json]`: a whole race headless, to the finish screen (races and
/// championship races) or the time limit. It races on a store in memory unless --prefs names
/// one; --replay writes the race's replay to FILE. Returns 0 when it ran, 1 when the replay
/// could not be written, 2 for bad arguments or a named store that cannot be used.
int RaceCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace torvex::sim
