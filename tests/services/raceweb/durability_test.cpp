// A lap the store acknowledged is there after the writing process is killed with SIGKILL.
// (Run over both stores by the instantiation in storage_test.cpp.)

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "services/raceweb/store_fixture.h"

namespace torvex::test {
namespace {

constexpr int kAcknowledgedBeforeKill = 150;

TEST_P(StoreTest, NoAcknowledgedLapIsLostToAKill) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(TORVEX_LAP_WRITER, TORVEX_LAP_WRITER, database_.c_str(), "Kill", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    ASSERT_NE(lines, nullptr);

    // Every whole line is a lap the writer was told is stored, the ones read after the kill too.
    std::set<int64_t> acknowledged;
    char line[64];
    bool killed = false;
    while (std::fgets(line, sizeof line, lines)) {
        std::string text = line;
        if (text.empty() || text.back() != '\n') break;  // cut by the kill: not acknowledged
        acknowledged.insert(std::stoll(text));
        if (!killed && acknowledged.size() == kAcknowledgedBeforeKill) {
            kill(writer, SIGKILL);
            killed = true;
        }
    }
    std::fclose(lines);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(killed) << "the writer stopped after " << acknowledged.size() << " laps";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself";

    std::unique_ptr<raceweb::Storage> store = OpenAgain();
    ASSERT_NE(store, nullptr);
    Result<std::vector<raceweb::Lap>> laps = store->BestLaps("Kill", 1'000'000);
    ASSERT_TRUE(laps) << laps.error();
    std::set<int64_t> stored;
    for (const raceweb::Lap& lap : *laps) stored.insert(lap.timeMs);
    for (int64_t time : acknowledged) EXPECT_TRUE(stored.count(time)) << "acknowledged lap " << time << " lost";
    EXPECT_GE(stored.size(), acknowledged.size());
}

}  // namespace
}  // namespace torvex::test
