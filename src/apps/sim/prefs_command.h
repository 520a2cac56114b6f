#pragma once
// `torvex-sim prefs`: read and edit a preference store from the command line.

#include <ostream>
#include <string>
#include <vector>

namespace torvex::sim {

/// `args` are the words after `torvex-sim prefs`:
///   dump [--json] [--prefs FILE]           every key: "KEY TYPE VALUE" lines, or one JSON object
///                                          {"KEY": {"type": "int", "value": 1}, ...}
///   get KEY [--prefs FILE]                 the value alone
///   set KEY int|float|string VALUE [--prefs FILE]
///   delete KEY [--prefs FILE]
/// Without --prefs the player's own store. Put `--` before a key or value that starts with "--".
/// In plain dumps control characters and '\' in keys and strings are written as C escapes.
/// Returns 0 on success; 1 when the key is absent or a write or delete fails; 2 for a malformed
/// command line or a store that cannot be used, with one line on `err` naming the file and the
/// reason. The store's log lines also go to `err`.
int PrefsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace torvex::sim
