#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace torvex::sim {

/// `torvex-sim scene NAME [--frames N] [--prefs FILE] [--seed N]` and `scene --list`. The scene
/// runs on a store in memory unless --prefs names one. Returns the exit status: 0 done, 2 bad
/// arguments, an unknown scene or a named store that cannot be used.
int SceneCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace torvex::sim
