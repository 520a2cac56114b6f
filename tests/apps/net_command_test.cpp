// torvex-sim net as separate processes on 127.0.0.1: a host and two clients, each running the
// online race with its cars.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/sim/net_command.h"

namespace torvex::sim {
namespace {

/// A UDP port free on 127.0.0.1 a moment ago.
int FreeUdpPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The zeroed sin_port makes bind pick a free port itself; getsockname then writes the picked
    // port back into a, in network byte order, so the return value goes through ntohs.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

/// One torvex-sim run in the background, its standard output to a file.
class SimProcess {
public:
    // Forks at once, so the program is already running when the constructor returns and several
    // objects run side by side. args holds the words after the program name.
    SimProcess(std::vector<std::string> args, const std::string& outFile) : out_(outFile) {
        pid_ = ::fork();
        if (pid_ == 0) {
            // In the child, stdout is pointed at the file before execv, and that redirection
            // carries over into the new program. Its stderr stays the test's own.
            FILE* f = std::freopen(outFile.c_str(), "w", stdout);
            // _exit skips the exit handlers and buffered output that the child copied from the
            // test process. Status 127 then fails the check in Report.
            if (!f) _exit(127);
            std::vector<char*> argv{const_cast<char*>(TORVEX_SIM_PROGRAM)};
            for (auto& a : args) argv.push_back(a.data());
            // execv finds the end of the list by this null. The pointers lead into args, which
            // must not change between the loop and the call.
            argv.push_back(nullptr);
            ::execv(TORVEX_SIM_PROGRAM, argv.data());
            _exit(127);
        }
    }
    // A test that stops at a failed ASSERT never reaches Report, so the process is killed and
    // reaped here. waited_ keeps a pid that was already reaped, and may since belong to another
    // process, from being signalled.
    ~SimProcess() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    /// Waits for it to end; its JSON report (null when it printed none).
    nlohmann::json Report() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out_;
        std::ifstream in(out_);
        // The first line is the whole report as far as the tests go, so the program has to print
        // its JSON without line breaks.
        std::string line;
        std::getline(in, line);
        // With exceptions turned off, an empty or broken line gives a discarded value instead of a
        // throw, which is why the tests check is_discarded before they read fields.
        return nlohmann::json::parse(line, nullptr, false);
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
    std::string out_;
};

class NetCommandTest : public ::testing::Test {
protected:
    // The process id and the test's name keep the output files of tests that run at the same time
    // apart.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("net-cmd-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Picked once per test, so the host and its clients agree on the port.
    std::string port = std::to_string(FreeUdpPort());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A second of throttle, then the brake: a car stops well short of the one ahead on the grid.
    std::unique_ptr<SimProcess> Host(const std::string& seconds) {
        return Run({"net", "host", "--port", port, "--seconds", seconds, "--drive-seconds", "1", "--json"}, "host");
    }
    std::unique_ptr<SimProcess> Join(const std::string& seconds, const std::string& name, const char* driver = "bot") {
        return Run({"net", "join", "127.0.0.1", "--port", port, "--seconds", seconds, "--driver", driver,
                    "--drive-seconds", "1", "--json"},
                   name);
    }
    // The name becomes the output file, so two processes of one test need different names or they
    // would write over each other.
    std::unique_ptr<SimProcess> Run(std::vector<std::string> args, const std::string& name) {
        return std::make_unique<SimProcess>(std::move(args), (dir / (name + ".json")).string());
    }
};

// Keyed by owner: two entries with the same owner fold into one, so a size of 3 means three
// different owners.
std::map<int, std::array<double, 3>> ByOwner(const nlohmann::json& list) {
    std::map<int, std::array<double, 3>> cars;
    for (const auto& c : list) cars[c["owner"]] = {c["position"][0], c["position"][1], c["position"][2]};
    return cars;
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST_F(NetCommandTest, AHostAndTwoClientsSeeThreeCarsInTheSamePlacesAndBothHearTheHostStop) {
    // The host ends after 9 seconds and the clients are allowed 60, so a client that reports early
    // does so because the host stopped and not because its own time ran out.
    auto host = Host("9");
    auto a = Join("60", "a", "idle");
    auto b = Join("60", "b");
    nlohmann::json h = host->Report(), ra = a->Report(), rb = b->Report();
    ASSERT_FALSE(h.is_discarded());
    ASSERT_FALSE(ra.is_discarded());
    ASSERT_FALSE(rb.is_discarded());
    // The host's served list is the reference: the loop below compares each of the three scenes
    // with it, the host's own scene included.
    const auto served = ByOwner(h["served"]);
    ASSERT_EQ(served.size(), 3u) << h.dump();
    for (const nlohmann::json* r : {&h, &ra, &rb}) {
        SCOPED_TRACE(r->dump());
        // Each process's scene holds a car for every player, and drives only its own.
        ASSERT_EQ((*r)["cars"].size(), 3u);
        int own = 0;
        for (const auto& c : (*r)["cars"])
            if (c["own"].get<bool>()) {
                ++own;
                EXPECT_EQ(c["owner"], (*r)["player"]);
            }
        EXPECT_EQ(own, 1);
        const auto cars = ByOwner((*r)["cars"]);
        for (const auto& [owner, at] : served) {
            ASSERT_TRUE(cars.count(owner)) << owner;
            EXPECT_LT(Distance(cars.at(owner), at), 1.0) << "car of player " << owner;
        }
        // With the cars at rest, the comparison of places does not depend on the exact moment at
        // which each process made its report.
        for (const auto& c : (*r)["cars"]) EXPECT_LT(c["speed"].get<double>(), 0.01);
    }
    for (const nlohmann::json* r : {&ra, &rb}) {
        EXPECT_EQ((*r)["ended"], "the host stopped the game");
        EXPECT_EQ((*r)["scene"], "MenuMulti") << "the game's end takes each player back to the menu";
    }
    // The driven cars went some way; the idle player's car was moved by nothing else.
    EXPECT_GT(h["own_moved"].get<double>(), 1.0);
    EXPECT_GT(rb["own_moved"].get<double>(), 1.0);
    EXPECT_LT(ra["own_moved"].get<double>(), 0.1);
    for (const auto& [peer, count] : h["dropped"].items()) EXPECT_EQ(count, 0) << peer;
}

TEST_F(NetCommandTest, AClientThatLeavesDisappearsFromTheOthers) {
    auto host = Host("10");
    auto stays = Join("60", "stays");
    auto leaves = Join("4", "leaves");
    // Reports are awaited in the order the processes should end: the leaver after 4 seconds, the
    // host after 10, then the client that hears the host stop.
    nlohmann::json gone = leaves->Report(), h = host->Report(), s = stays->Report();
    ASSERT_FALSE(gone.is_discarded());
    EXPECT_EQ(gone["ended"], "left the game");
    EXPECT_EQ(gone["most_cars"], 3);
    const int leaver = gone["player"];
    for (const nlohmann::json* r : {&h, &s}) {
        SCOPED_TRACE(r->dump());
        // Without this, two cars at the end could also mean that the leaver had never been seen at
        // all.
        EXPECT_EQ((*r)["most_cars"], 3);
        EXPECT_EQ((*r)["cars"].size(), 2u);
        EXPECT_FALSE(ByOwner((*r)["cars"]).count(leaver));
    }
}

TEST(NetCommand, BadArgumentsAreRefusedAndABadAddressIsNoGame) {
    // These run inside the test process, with no fork. Status 2 is a command line that is refused,
    // such as port 70000, which is past 65535; status 1 is a well-formed one whose address cannot
    // be used.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{}, 2, "net host or net join"},
        {{"serve"}, 2, "net host or net join"},
        {{"join"}, 2, "join which address"},
        {{"join", "--port", "9"}, 2, "join which address"},
        {{"host", "--driver", "fast"}, 2, "--driver is bot or idle"},
        {{"host", "--port", "70000"}, 2, "--port"},
        {{"host", "extra"}, 2, "unexpected 'extra'"},
        {{"join", "not-an-address", "--port", "9"}, 1, "is not an IPv4 address"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(NetCommand(c.args, out, err), c.status) << err.str();
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    }
}

}  // namespace
}  // namespace torvex::sim
