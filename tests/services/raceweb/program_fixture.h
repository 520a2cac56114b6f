#pragma once
// torvex-raceweb run as a program on a fresh store of either kind (store_fixture.h): its
// commands, and serve on a free port of 127.0.0.1. Each run's output goes to files in the
// test's folder, "out" and "err", replaced by the next run.

#include <sys/types.h>

#include <string>
#include <vector>

#include "services/raceweb/store_fixture.h"

namespace torvex::test {

struct ProgramOutput {
    int status = -1;  ///< the exit status; -1 when a signal ended it
    std::string out, err;
};

class RacewebProgram : public StoreTest {
protected:
    /// Runs the program with `args` and this test's `--database`, and waits for it.
    ProgramOutput Run(std::vector<std::string> args);
    /// `key add NAME`: the key it printed alone on its last line, or empty when it failed.
    std::string AddKey(const std::string& name);

    /// Starts `serve --listen 127.0.0.1:0` on this test's store with `extra` options and waits
    /// (generously) for its "listening on" line; address_ is empty when none came.
    void Serve(const std::vector<std::string>& extra = {});
    /// Waits for the served program to end; its output.
    ProgramOutput Served();
    std::string Url(const std::string& path) const { return "http://" + address_ + path; }
    /// Waits (generously) for a line holding `fragment` in the served program's log.
    bool WaitForLog(const std::string& fragment);
    /// Replaces the file at `path` with `text`.
    void WriteFile(const std::string& path, const std::string& text);

    void TearDown() override;

    pid_t serve_ = -1;
    std::string address_;  // ADDR:PORT of the served program

private:
    pid_t Spawn(const std::vector<std::string>& args);
    ProgramOutput Collect(pid_t pid);
};

}  // namespace torvex::test
