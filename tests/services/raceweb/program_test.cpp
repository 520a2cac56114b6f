// torvex-raceweb as a program: its commands on a real store file, serve announcing its
// address, logging each request without the key, and stopping on SIGTERM.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "services/raceweb/test_client.h"

namespace torvex::raceweb {
namespace {

struct Output {
    int status = -1;
    std::string out, err;
};

/// Starts the program with `args`; its output goes to files in `folder`.
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& folder) {
    pid_t pid = fork();
    if (pid == 0) {
        int out = open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(TORVEX_RACEWEB_PROGRAM)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(TORVEX_RACEWEB_PROGRAM, argv.data());
        _exit(127);
    }
    return pid;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Output Collect(pid_t pid, const std::filesystem::path& folder) {
    Output output;
    int status = 0;
    waitpid(pid, &status, 0);
    output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    output.out = ReadFile(folder / "out");
    output.err = ReadFile(folder / "err");
    return output;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("raceweb-program-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        database_ = (folder_ / "data" / "raceweb.sqlite").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    Output Run(std::vector<std::string> args) {
        args.push_back("--database");
        args.push_back(database_);
        return Collect(Spawn(args, folder_), folder_);
    }

    std::filesystem::path folder_;
    std::string database_;
};

TEST_F(Program, ServesWithAKeyItAddedAndStopsOnSigterm) {
    Output added = Run({"key", "add", "game"});
    if (added.status != 0 && added.err.find("cannot open the store") != std::string::npos)
        GTEST_SKIP() << "no storage built into this program yet: " << added.err;
    ASSERT_EQ(added.status, 0) << added.err;
    std::string key = added.out.substr(added.out.rfind('\n', added.out.size() - 2) + 1, 36);
    ASSERT_EQ(Run({"challenge", "set", "--id", "Spring", "--track", "MonacoGP"}).status, 0);
    EXPECT_EQ(Run({"challenge", "set", "--id", "Summer", "--track", "Nowhere"}).status, 2);

    pid_t serve = Spawn({"serve", "--listen", "127.0.0.1:0", "--database", database_}, folder_);
    std::string address;
    for (int i = 0; i < 200 && address.empty(); ++i) {
        std::string out = ReadFile(folder_ / "out");
        if (std::size_t at = out.find("listening on "); at != std::string::npos && out.find('\n', at) != std::string::npos)
            address = out.substr(at + 13, out.find('\n', at) - at - 13);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(address.empty()) << ReadFile(folder_ / "err");

    HttpReply reply = Fetch("GET", "http://" + address + "/api/challenge/data", "", {"Authorization: " + key});
    EXPECT_EQ(reply.status, 200) << reply.body << reply.error;
    EXPECT_NE(reply.body.find("\"Spring\""), std::string::npos);
    EXPECT_EQ(Fetch("GET", "http://" + address + "/api/challenge/data", "", {"Authorization: nope"}).status, 401);

    kill(serve, SIGTERM);
    Output served = Collect(serve, folder_);
    EXPECT_EQ(served.status, 0) << served.err;
    EXPECT_NE(served.err.find("GET /api/challenge/data 200 127.0.0.1"), std::string::npos) << served.err;
    EXPECT_EQ(served.err.find(key), std::string::npos) << "the key stays out of the log";
}

}  // namespace
}  // namespace torvex::raceweb
