#pragma once
// A real PostgreSQL server of a test's own: initdb and pg_ctl in a new temporary folder, on a
// Unix socket in that folder only (no TCP), run as the "postgres" user when the test runs as
// root. Stopped and removed with the object; the shared one lives until the program exits,
// and a watchdog process stops and removes it when the program dies without cleaning up.
//
//   if (std::optional<std::string> why = PostgresUnavailable()) GTEST_SKIP() << *why;
//   Result<ScratchPostgres*> server = ScratchPostgres::Shared();
//   ASSERT_TRUE(server) << server.error();
//   Result<std::string> address = (*server)->CreateDatabase();  // a fresh, empty database
//   OpenStorage(*address);

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/result.h"

namespace torvex::test {

/// Why no scratch server can run here (the server programs are not installed), or nothing.
std::optional<std::string> PostgresUnavailable();

class ScratchPostgres {
public:
    /// Starts a server of its own; fails with its log's last line.
    static Result<std::unique_ptr<ScratchPostgres>> Start();
    /// One server for the whole test program, started on first use; a failure to start is
    /// remembered and given again.
    static Result<ScratchPostgres*> Shared();

    ~ScratchPostgres();
    ScratchPostgres(const ScratchPostgres&) = delete;
    ScratchPostgres& operator=(const ScratchPostgres&) = delete;

    /// Creates a new empty database and gives its address.
    Result<std::string> CreateDatabase();
    /// "postgresql://torvex@/DATABASE?host=FOLDER&port=PORT".
    std::string Address(const std::string& database) const;

    const std::string& SocketFolder() const { return folder_; }
    int Port() const { return port_; }

private:
    ScratchPostgres(std::string bin, std::string folder, int port);

    std::string bin_;     // the server programs' folder
    std::string folder_;  // holds data/, the socket and log
    int port_ = 0;
    int watchdog_ = -1;     // closing it makes the watchdog clean up; the kernel closes it on a crash
    int watchdogPid_ = 0;
    std::atomic<int> databases_ = 0;
};

}  // namespace torvex::test
