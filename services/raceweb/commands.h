#pragma once
// The command line of torvex-raceweb: serve, and the administration of keys and challenges.
// main() gives the real storage, streams and signal wait; tests give their own.
//
//   torvex-raceweb serve [--config FILE] [--listen ADDR:PORT] [--database DB] [--threads N] ...
//   torvex-raceweb key add NAME | key list | key revoke NAME
//   torvex-raceweb challenge set --id NAME --track TRACK | challenge show
//   torvex-raceweb init --key-file PATH

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/result.h"
#include "raceweb/storage.h"

namespace torvex::raceweb {

/// What serve's wait ended on.
enum class ServeSignal { Stop, Reload };

struct CommandContext {
    /// Opens `--database` (OpenStorage in the program); only init may make a new store.
    std::function<Result<std::unique_ptr<Storage>>(const std::string& database, StoreOpening how)> open;
    std::ostream& out;
    std::ostream& err;
    std::function<UnixSeconds()> clock;
    /// Takes serve's request log, one line at a time.
    std::function<void(std::string_view line)> log;
    /// serve: returns when the service should stop (SIGINT or SIGTERM in the program) or read
    /// its settings again (SIGHUP).
    std::function<ServeSignal()> waitForSignal;
};

/// Runs the command `args` (without the program name). 0 on success, 1 when the storage or the
/// system failed, 2 for a command line that makes no sense (with one line on `err` saying why).
int RunCommand(const std::vector<std::string>& args, const CommandContext& context);

/// raceweb.sqlite in $STATE_DIRECTORY (the systemd unit's), else
/// $XDG_DATA_HOME/torvex/raceweb.sqlite, else ~/.local/share/torvex/raceweb.sqlite.
std::string DefaultDatabase();

}  // namespace torvex::raceweb
