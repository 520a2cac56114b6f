/*
 * Runs the service's program as a child process and follows it through files. Spawn sends the
 * child's output to two files in the test's folder; Collect reads them after the exit, while Serve
 * and WaitForLog poll them as it runs. A new Spawn empties both files, so earlier output must be
 * read before it. serve_ holds the id of the running service until it is reaped, and TearDown
 * kills one that is left.
 */
#include "services/raceweb/program_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace torvex::test {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

pid_t RacewebProgram::Spawn(const std::vector<std::string>& args) {
    // Opened here, not in the child, so that no reader sees the last run's output.
    int out = open((folder_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Both descriptors close on exec, but the copies that dup2 puts at 1 and 2 stay open for the
    // program.
    int err = open((folder_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(TORVEX_RACEWEB_PROGRAM)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(TORVEX_RACEWEB_PROGRAM, argv.data());
        // Reached only if execv fails. _exit leaves the parent's buffered output and exit handlers
        // alone, and Collect then reports status 127.
        _exit(127);
    }
    close(out);
    close(err);
    return pid;
}

ProgramOutput RacewebProgram::Collect(pid_t pid) {
    ProgramOutput output;
    int status = 0;
    waitpid(pid, &status, 0);
    output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    output.out = ReadFile(folder_ + "/out");
    output.err = ReadFile(folder_ + "/err");
    return output;
}

ProgramOutput RacewebProgram::Run(std::vector<std::string> args) {
    args.push_back("--database");
    args.push_back(database_);
    return Collect(Spawn(args));
}

std::string RacewebProgram::AddKey(const std::string& name) {
    ProgramOutput added = Run({"key", "add", name});
    EXPECT_EQ(added.status, 0) << added.err;
    if (added.status != 0 || added.out.size() < 2) return "";
    std::size_t end = added.out.back() == '\n' ? added.out.size() - 1 : added.out.size();
    // The key is the last line: for "note\nabc\n" end is 8 and the newline before it is at 4, so
    // abc is cut from 5. The size check above keeps end - 1 from wrapping.
    std::size_t start = added.out.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    return added.out.substr(start, end - start);
}

void RacewebProgram::Serve(const std::vector<std::string>& extra) {
    std::vector<std::string> args{"serve", "--listen", "127.0.0.1:0", "--database", database_};
    args.insert(args.end(), extra.begin(), extra.end());
    serve_ = Spawn(args);
    address_.clear();
    // Generous: a loaded machine may take seconds to start it.
    for (int i = 0; i < 600 && address_.empty(); ++i) {
        std::string out = ReadFile(folder_ + "/out");
        std::size_t at = out.find("listening on ");
        // The newline must be there too, or an address still being written could be taken half.
        if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
            address_ = out.substr(at + 13, out.find('\n', at) - at - 13);
        } else {
            if (waitpid(serve_, nullptr, WNOHANG) == serve_) {  // it gave up
                serve_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

bool RacewebProgram::WaitForLog(const std::string& fragment) {
    for (int i = 0; i < 600; ++i) {
        if (ReadFile(folder_ + "/err").find(fragment) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void RacewebProgram::WriteFile(const std::string& path, const std::string& text) {
    // Written beside and renamed in, so the program never reads half a file.
    const std::string temporary = path + ".new";
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before the rename.
    std::ofstream(temporary, std::ios::trunc) << text;
    std::rename(temporary.c_str(), path.c_str());
}

ProgramOutput RacewebProgram::Served() {
    // waitpid with -1 would wait for any child, so nothing is collected without a running service.
    if (serve_ <= 0) return {};
    ProgramOutput output = Collect(serve_);
    serve_ = -1;
    return output;
}

void RacewebProgram::TearDown() {
    if (serve_ > 0) {
        // SIGKILL cannot be caught, so the wait that follows ends, and the process is gone before
        // the base class's TearDown runs.
        kill(serve_, SIGKILL);
        waitpid(serve_, nullptr, 0);
    }
    StoreTest::TearDown();
}

}  // namespace torvex::test
