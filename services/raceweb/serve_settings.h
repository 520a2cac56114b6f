#pragma once
// What `torvex-raceweb serve` runs with: built-in values, then a `--config` file's, then the
// command line's. The file is read again on SIGHUP; what a running server can take (the rate
// limit) applies at once, the rest waits for a restart.
//
//   # /etc/torvex-raceweb/raceweb.conf
//   listen = 0.0.0.0:8080
//   rate-burst = 40
//
// One `name = value` a line, the names of serve's options; `#` starts a comment line.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/result.h"
#include "raceweb/server.h"

namespace torvex::raceweb {

struct ServeSettings {
    ServerOptions server;
    std::string database;  ///< a SQLite path or a postgresql:// URL, which may hold a password
    std::string data;      ///< the game's data folder (circuits/ in it) for checking replays; empty: the game's own
};

/// The option names serve takes, on its command line and in its file ("config" only on the
/// command line).
const std::vector<std::string_view>& ServeOptionNames();

/// Sets option `name` from `value`. Why not, beginning "takes ...", when the text won't do.
Status SetServeOption(ServeSettings& settings, std::string_view name, std::string_view value);

/// `path`'s lines applied to `settings` in order. One line naming the file, the line and the
/// fault when any line won't do; `settings` may then hold some of the file's values.
Status ApplyServeConfigFile(ServeSettings& settings, const std::string& path);

/// What differs from `was` to `now`, as "name old -> new" joined by ", ", each that only a
/// restart applies marked "(at restart)"; empty when nothing does. The database is named, never
/// shown.
std::string DescribeServeChanges(const ServeSettings& was, const ServeSettings& now);

}  // namespace torvex::raceweb
