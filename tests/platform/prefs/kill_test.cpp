// A write the store has acknowledged survives the process being killed at any moment after.
//
// A child process writes in a loop and reports each acknowledged write through a pipe; it is
// killed with SIGKILL at a random moment. The file is then checked with SQLite directly, not
// through the store, whose recovery would hide a damaged file by moving it aside.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/engine/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/temp_dir.h"

namespace torvex {
namespace {

constexpr int kRounds = 20;
constexpr std::int32_t kRoundStride = 1000000;  // "Last" holds round * stride + counter

std::string KeyOf(int round, std::int32_t counter) {
    return "R" + std::to_string(round) + "_" + std::to_string(counter);
}

[[noreturn]] void WriteUntilKilled(const std::string& path, int round, int ackFd) {
    PreferenceStore store = test::OpenStore(path);
    for (std::int32_t i = 1;; ++i) {
        if (!store.SetInt(KeyOf(round, i), i) || !store.SetInt("Last", round * kRoundStride + i)) _exit(3);
        if (write(ackFd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
    }
}

// Reads the int stored under `key` straight from the file; nothing when absent or not an int.
std::optional<std::int64_t> StoredInt(sqlite3* db, const std::string& key) {
    sqlite3_stmt* s = nullptr;
    std::optional<std::int64_t> out;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1 AND type = 'int'", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        out = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return out;
}

std::string IntegrityCheck(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    std::string result = "(no result)";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    else
        result = sqlite3_errmsg(db);
    sqlite3_finalize(s);
    return result;
}

TEST(PreferenceStoreKill, EveryAcknowledgedWriteSurvivesSigkill) {
    test::TempDir dir;
    const std::string path = dir.File("prefs.db");
    std::mt19937 rng(20240611);  // fixed: a failing round can be replayed
    std::uniform_int_distribution<int> killAfterMicroseconds(0, 40000);
    std::vector<std::int32_t> acknowledged(kRounds, 0);

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(fds[0]);
            WriteUntilKilled(path, round, fds[1]);
        }
        close(fds[1]);

        // Kill only once the child is writing, then at a random point of its loop.
        std::int32_t ack = 0;
        ASSERT_EQ(read(fds[0], &ack, sizeof ack), static_cast<ssize_t>(sizeof ack));
        std::this_thread::sleep_for(std::chrono::microseconds(killAfterMicroseconds(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself (exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
        for (std::int32_t next; read(fds[0], &next, sizeof next) == static_cast<ssize_t>(sizeof next);) ack = next;
        close(fds[0]);
        acknowledged[round] = ack;

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(IntegrityCheck(db), "ok");
        auto last = StoredInt(db, "Last");
        ASSERT_TRUE(last);
        EXPECT_GE(*last, std::int64_t{round} * kRoundStride + ack);
        // Every round so far, this one and the earlier ones that lived through later kills.
        for (int r = 0; r <= round; ++r) {
            for (std::int32_t i = 1; i <= acknowledged[r]; ++i) {
                auto v = StoredInt(db, KeyOf(r, i));
                if (v != i) {
                    ADD_FAILURE() << "acknowledged write " << KeyOf(r, i) << " is lost";
                    break;
                }
            }
        }
        sqlite3_close(db);
    }

    // The store was never found damaged along the way.
    LogCapture log;
    PreferenceStore store = test::OpenStore(path);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1"));
    EXPECT_EQ(store.GetInt(KeyOf(kRounds - 1, acknowledged[kRounds - 1])), acknowledged[kRounds - 1]);
}

}  // namespace
}  // namespace torvex
