#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace torvex::sim {

/// `torvex-sim scene NAME [--frames N] [--prefs FILE] [--seed N]` and `scene --list`.
/// Returns the exit status: 0 done, 2 bad arguments or unknown scene.
int SceneCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace torvex::sim
