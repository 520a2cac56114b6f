// A store file the game cannot use must never stop it: a fresh store takes its place, the old
// file is kept beside it untouched, and the log says so in one line.

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/engine/log.h"
#include "core/prefs_keys.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/temp_dir.h"

namespace torvex {
namespace {

// A store big enough to span many pages, closed cleanly.
void MakeFullStore(const std::string& path) {
    PreferenceStore store = test::OpenStore(path);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(store.SetString("Key" + std::to_string(i), std::string(200, 'a' + i % 26)));
}

void Overwrite(const std::string& path, size_t offset, const std::string& bytes) {
    std::string content = test::ReadBytes(path);
    ASSERT_LE(offset + bytes.size(), content.size());
    content.replace(offset, bytes.size(), bytes);
    test::WriteBytes(path, content);
}

std::string Garbage(size_t n) {
    std::mt19937 rng(7);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

struct Damage {
    const char* what;
    std::function<void(const std::string& path)> apply;
};

const Damage kDamages[] = {
    {"random bytes", [](const std::string& p) { test::WriteBytes(p, Garbage(8192)); }},
    {"a text file", [](const std::string& p) { test::WriteBytes(p, "Coins = 100\nSound = 1\n"); }},
    {"only the 100-byte header of a store",
     [](const std::string& p) {
         MakeFullStore(p);
         test::WriteBytes(p, test::ReadBytes(p).substr(0, 100));
     }},
    {"a store cut in half",
     [](const std::string& p) {
         MakeFullStore(p);
         std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2);
     }},
    {"a store with one page overwritten",
     [](const std::string& p) {
         MakeFullStore(p);
         Overwrite(p, 3 * 4096, std::string(4096, '\xA5'));
     }},
    {"a store whose header magic is gone",
     [](const std::string& p) {
         MakeFullStore(p);
         Overwrite(p, 0, "NOT A DATABASE!!");
     }},
    // Found by fuzzing, each failing the open instead: a header asking for a newer SQLite to
    // write the file, and a schema that could not be read.
    {"a store whose header asks for a newer SQLite to write it",
     [](const std::string& p) {
         MakeFullStore(p);
         Overwrite(p, 18, "\xFC");  // the file format's write version
     }},
    {"a store whose table calls a function SQLite lacks",
     [](const std::string& p) {
         MakeFullStore(p);
         std::string bytes = test::ReadBytes(p);
         for (size_t at = bytes.find("typeof"); at != std::string::npos; at = bytes.find("typeof", at))
             bytes.replace(at, 6, "tyneof");
         test::WriteBytes(p, bytes);
     }},
    {"another program's SQLite database",
     [](const std::string& p) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE prefs (name TEXT, val INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
         sqlite3_close(db);
     }},
    // Once changed in place: the store's table added and the journal switched to WAL.
    {"another program's SQLite database with no preference table",
     [](const std::string& p) {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
         EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE scores (player TEXT, points INTEGER); INSERT INTO scores VALUES ('Ana', 9)",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
     }},
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.what; }

class DamagedStoreTest : public ::testing::TestWithParam<Damage> {};

INSTANTIATE_TEST_SUITE_P(PreferenceStore, DamagedStoreTest, ::testing::ValuesIn(kDamages), [](const auto& test) {
    std::string name;
    for (const char* c = test.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// Opens the damaged store at `path` and checks the recovery; `kept` is where the old file must go.
void ExpectFreshStoreAndKeptFile(const std::string& path, const std::string& kept) {
    SCOPED_TRACE("kept as " + kept);
    const std::string original = test::ReadBytes(path);
    ASSERT_FALSE(std::filesystem::exists(kept));
    {
        LogCapture log;
        PreferenceStore store = test::OpenStore(path);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.Contains(path));
        EXPECT_TRUE(log.Contains(kept));
        EXPECT_TRUE(store.persistent());
        EXPECT_TRUE(store.Entries().empty());
        EXPECT_TRUE(test::ReadBytes(kept) == original) << "the old file is kept as it was";
        ASSERT_TRUE(store.SetInt(prefkeys::kCoins, 300));
    }
    LogCapture log;
    PreferenceStore again = test::OpenStore(path);
    EXPECT_TRUE(log.lines().empty()) << "the fresh store is healthy";
    EXPECT_EQ(again.GetInt(prefkeys::kCoins), 300);
}

TEST_P(DamagedStoreTest, StartsFreshKeepsTheFileAndNeverOverwritesAnEarlierOne) {
    test::TempDir dir;
    const std::string path = dir.File("prefs.db");
    GetParam().apply(path);
    ExpectFreshStoreAndKeptFile(path, path + ".corrupt-1");

    // The same damage again: the first kept file stays, the second gets the next name.
    const std::string first = test::ReadBytes(path + ".corrupt-1");
    std::filesystem::remove(path);
    GetParam().apply(path);
    ExpectFreshStoreAndKeptFile(path, path + ".corrupt-2");
    EXPECT_TRUE(test::ReadBytes(path + ".corrupt-1") == first);
}

TEST(PreferenceStoreDamage, ANameTakenByAnyFileIsSkipped) {
    test::TempDir dir;
    const std::string path = dir.File("prefs.db");
    test::WriteBytes(path + ".corrupt-1", "kept by someone");
    test::WriteBytes(path, Garbage(4096));
    ExpectFreshStoreAndKeptFile(path, path + ".corrupt-2");
    EXPECT_EQ(test::ReadBytes(path + ".corrupt-1"), "kept by someone");
}

TEST(PreferenceStoreDamage, TheWriteAheadLogGoesAsideWithItsFile) {
    // A crash leaves the last writes in prefs.db-wal: the kept file is incomplete without it.
    test::TempDir dir;
    const std::string path = dir.File("prefs.db");
    MakeFullStore(path);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        PreferenceStore store = test::OpenStore(path);
        _exit(store.SetString(prefkeys::kControls, "Gyro") ? 0 : 1);  // no clean close: the WAL stays
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string wal = test::ReadBytes(path + "-wal");
    ASSERT_FALSE(wal.empty());
    // Damage every page but the first in the file itself; the WAL holds newer copies of few.
    Overwrite(path, 4096, std::string(std::filesystem::file_size(path) - 4096, '\xA5'));

    ExpectFreshStoreAndKeptFile(path, path + ".corrupt-1");
    EXPECT_TRUE(test::ReadBytes(path + ".corrupt-1-wal") == wal);
    EXPECT_FALSE(test::OpenStore(path).HasKey(prefkeys::kControls));
}

TEST(PreferenceStoreDamage, DamageFoundWhileRunningIsHandledLikeDamageAtStart) {
    // Another program breaks the file while the game has it open: the table's root now points
    // past the end of the file, which SQLite reports on the store's next read or write.
    struct Case {
        const char* what;
        std::function<void(PreferenceStore&)> firstUse;
    };
    const Case cases[] = {
        {"a read", [](PreferenceStore& s) { EXPECT_EQ(s.GetInt(prefkeys::kSkin), 0); }},
        {"a write, retried on the fresh store", [](PreferenceStore& s) { EXPECT_TRUE(s.SetInt(prefkeys::kSkin, 9)); }},
        {"a listing", [](PreferenceStore& s) { EXPECT_TRUE(s.Entries().empty()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.File("prefs.db");
        PreferenceStore store = test::OpenStore(path);
        ASSERT_TRUE(store.SetInt(prefkeys::kSkin, 4));

        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        sqlite3_stmt* version = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA schema_version", -1, &version, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
        // The bumped version makes the store's connection read the schema again.
        std::string sql = "PRAGMA writable_schema = ON;"
                          "UPDATE sqlite_schema SET rootpage = 9999 WHERE name = 'prefs';"
                          "PRAGMA schema_version = " + std::to_string(sqlite3_column_int(version, 0) + 1) + ";";
        sqlite3_finalize(version);
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
        sqlite3_close(other);

        LogCapture log;
        c.firstUse(store);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.Contains(path + ".corrupt-1"));
        EXPECT_TRUE(std::filesystem::exists(path + ".corrupt-1"));
        EXPECT_TRUE(store.persistent());
        ASSERT_TRUE(store.SetInt(prefkeys::kCoins, 50));
        EXPECT_EQ(test::OpenStore(path).GetInt(prefkeys::kCoins), 50);
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

// One flipped bit inside a value changed it in 9 of 12 files, and nothing said so: SQLite's
// own checks see pages, not what a value holds.
class FlippedValue : public ::testing::Test {
protected:
    static constexpr std::int32_t kCoins = 0x12345678;
    static constexpr float kVolume = 0.625f;  // a double 3F E4 00 .. 00 on the page

    void SetUp() override {
        PreferenceStore store = test::OpenStore(path_);
        ASSERT_TRUE(store.SetString("PlayerName", "Ana-the-driver"));
        ASSERT_TRUE(store.SetInt("CoinsHeld", kCoins));
        ASSERT_TRUE(store.SetFloat("MusicVolume", kVolume));
        ASSERT_TRUE(store.SetString("LiveryName", "Rosso-Corsa"));
    }
    /// Flips the lowest bit of the byte `at` into the one place `needle` stands in the file.
    void Flip(const std::string& needle, size_t at) {
        std::string bytes = test::ReadBytes(path_);
        const size_t found = bytes.find(needle);
        ASSERT_NE(found, std::string::npos) << "not in the file";
        ASSERT_EQ(bytes.find(needle, found + 1), std::string::npos) << "more than once in the file";
        bytes[found + at] = static_cast<char>(bytes[found + at] ^ 1);
        test::WriteBytes(path_, bytes);
    }
    /// Opens the damaged file: one line, the file kept as it was, every other value there.
    /// `named`: the key as the damaged row holds it.
    void ExpectOnlyLost(const std::string& lost, const std::string& named = {}) {
        const std::string damaged = test::ReadBytes(path_);
        {
            LogCapture log;
            PreferenceStore store = test::OpenStore(path_);
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_TRUE(log.Contains(path_ + ".corrupt-1"));
            EXPECT_TRUE(log.Contains("1 damaged value: '" + (named.empty() ? lost : named) + "'")) << log.lines()[0];
            EXPECT_TRUE(log.Contains("3 values still sound")) << log.lines()[0];
            EXPECT_TRUE(test::ReadBytes(path_ + ".corrupt-1") == damaged) << "the old file is kept as it was";
            EXPECT_EQ(store.Entries().size(), 3u);
            EXPECT_FALSE(store.HasKey(lost));
            EXPECT_EQ(store.GetString("PlayerName"), lost == "PlayerName" ? "" : "Ana-the-driver");
            EXPECT_EQ(store.GetInt("CoinsHeld"), lost == "CoinsHeld" ? 0 : kCoins);
            EXPECT_EQ(store.GetFloat("MusicVolume"), lost == "MusicVolume" ? 0.0f : kVolume);
            EXPECT_EQ(store.GetString("LiveryName"), "Rosso-Corsa");
        }
        LogCapture log;
        EXPECT_EQ(test::OpenStore(path_).Entries().size(), 3u);
        EXPECT_TRUE(log.lines().empty()) << "the fresh store is sound";
    }

    test::TempDir dir_;
    const std::string path_ = dir_.File("prefs.db");
};

TEST_F(FlippedValue, InAStringIsFoundAtTheOpen) {
    Flip("Ana-the-driver", 4);
    ExpectOnlyLost("PlayerName");
}

TEST_F(FlippedValue, InAnIntIsFoundAtTheOpen) {
    Flip("\x12\x34\x56\x78", 3);
    ExpectOnlyLost("CoinsHeld");
}

TEST_F(FlippedValue, InAFloatIsFoundAtTheOpen) {
    Flip(std::string("\x3f\xe4\x00\x00\x00\x00\x00\x00", 8), 1);
    ExpectOnlyLost("MusicVolume");
}

TEST_F(FlippedValue, InAKeyIsFoundAtTheOpen) {
    Flip("PlayerName", 0);  // now "QlayerName", which nobody wrote
    ExpectOnlyLost("PlayerName", "QlayerName");
}

TEST_F(FlippedValue, ChangedWhileTheStoreIsOpenIsFoundAtTheNextRead) {
    PreferenceStore store = test::OpenStore(path_);
    EXPECT_EQ(store.GetString("PlayerName"), "Ana-the-driver");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET value = 'Bna-the-driver' WHERE key = 'PlayerName'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    LogCapture log;
    EXPECT_EQ(store.GetString("PlayerName"), "") << "a damaged value reads as absent";
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.Contains(path_ + ".corrupt-1"));
    EXPECT_EQ(store.GetInt("CoinsHeld"), kCoins);
    EXPECT_EQ(store.Entries().size(), 3u);
}

// Files from before the checksums are read as they are, and guarded from then on.
TEST(PreferenceStoreDamage, AFileWithoutChecksumsIsReadAndGuardedFromThenOn) {
    test::TempDir dir;
    const std::string path = dir.File("prefs.db");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL,"
                               " CHECK ((type = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)"
                               " OR (type = 'float' AND typeof(value) = 'real') OR (type = 'string' AND typeof(value) = 'text')))"
                               " WITHOUT ROWID;"
                               "INSERT INTO prefs VALUES ('Coins', 'int', 1500), ('Volume', 'float', 0.5), ('Skin', 'string', 'Blue');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    {
        LogCapture log;
        PreferenceStore store = test::OpenStore(path);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(store.GetInt("Coins"), 1500);
        EXPECT_EQ(store.GetFloat("Volume"), 0.5f);
        EXPECT_EQ(store.GetString("Skin"), "Blue");
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET value = 1501 WHERE key = 'Coins'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    LogCapture log;
    PreferenceStore store = test::OpenStore(path);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_FALSE(store.HasKey("Coins"));
    EXPECT_EQ(store.GetString("Skin"), "Blue");
}

// A full disk made the save unreadable ("disk I/O error" at the open, since even a reader in
// WAL mode makes a shared-memory file): a store that cannot be written must still be read.
TEST(PreferenceStoreDamage, AStoreOnADiskWithNoRoomLeftIsReadAndRefusesWrites) {
    struct Case {
        const char* what;
        bool crashed;    ///< its last write still only in the log
        bool keepShm;    ///< the crashed run's shared-memory file still there
    } cases[] = {
        {"closed cleanly", false, false},
        {"its last write only in the log", true, false},
        {"its last write in the log, the shared memory left", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.File("prefs.db");
        {
            PreferenceStore store = test::OpenStore(path);
            ASSERT_TRUE(store.SetInt(prefkeys::kCoins, 4321));
            ASSERT_TRUE(store.SetString(prefkeys::kControls, "Gyro"));
        }
        const std::int32_t coins = c.crashed ? 5555 : 4321;
        if (c.crashed) {
            pid_t child = fork();
            ASSERT_NE(child, -1);
            if (child == 0) {
                PreferenceStore store = test::OpenStore(path);
                _exit(store.SetInt(prefkeys::kCoins, 5555) ? 0 : 1);  // no clean close: the log stays
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ASSERT_GT(std::filesystem::file_size(path + "-wal"), 0u);
            if (!c.keepShm) std::filesystem::remove(path + "-shm");
        }
        // No file may grow past a byte: as a full disk, but for this process only.
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit one{1, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &one);
            Result<PreferenceStore> store = PreferenceStore::Open(path);
            if (!store) _exit(10);
            if (store->GetInt(prefkeys::kCoins) != coins) _exit(11);
            if (store->GetString(prefkeys::kControls) != "Gyro") _exit(12);
            if (store->SetInt(prefkeys::kCoins, 1)) _exit(13);
            if (store->GetInt(prefkeys::kCoins) != coins) _exit(14);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no open, 11-12: values lost, 13: a write taken, 14: a value changed";
        EXPECT_EQ(test::OpenStore(path).GetInt(prefkeys::kCoins), coins) << "once there is room, all is there";
    }
}

}  // namespace
}  // namespace torvex
