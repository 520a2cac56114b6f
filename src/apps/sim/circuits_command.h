#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace torvex::sim {

/// `torvex-sim circuits [--json]`: builds every catalogue circuit from its file and checks it,
/// one row per circuit. Returns 0 when every check holds, 1 when one fails, 2 on bad arguments.
int CircuitsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace torvex::sim
