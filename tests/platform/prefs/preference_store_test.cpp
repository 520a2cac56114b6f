/*
 * Checks the preference store's contract: ints, floats and strings kept under string keys, read
 * back exactly and only as their own type. The parameterised fixture runs its tests twice, on a
 * store file in a scratch folder and on the in-memory store, so the two backends are held to one
 * behaviour. The remaining tests need a real file: they close and reopen a path, hold two handles
 * on it, or fork a child that writes to it while the parent reads. Scratch folders are declared
 * before the stores that use them, so each store is destroyed before its folder is removed.
 */
#include "platform/prefs/preference_store.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

#include "platform/engine/log.h"
#include "core/prefs_keys.h"
#include "platform/prefs/temp_dir.h"

namespace torvex {
namespace {

using Value = std::variant<std::int32_t, float, std::string>;

// The alternatives are compared first, so int 0 and 0.0f count as different and std::get<float>(b)
// cannot throw std::bad_variant_access.
bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (auto* fa = std::get_if<float>(&a)) {
        float fb = std::get<float>(b);
        return std::memcmp(fa, &fb, sizeof fb) == 0;  // bit for bit: -0.0f is not 0.0f
    }
    return a == b;
}

// Every behaviour below must hold the same for the file store and the in-memory one.
class PreferenceStoreTest : public ::testing::TestWithParam<bool> {
protected:
    // In file mode every call opens the same path inside dir_, so a second call in one test would
    // give a second handle on the same data, not a fresh store. If the open fails, OpenStore
    // records a test failure and hands back an in-memory store.
    PreferenceStore Make() { return GetParam() ? test::OpenStore(dir_.File("prefs.db")) : PreferenceStore::InMemory(); }

    // A fixture member outlives the stores that are local to a test body, so the folder goes only
    // after they are destroyed.
    test::TempDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Backends, PreferenceStoreTest, ::testing::Values(true, false),
                         [](const auto& test) { return test.param ? "File" : "Memory"; });

// The typed getters return 0, 0.0f or "" for an absent key, which a stored value could equally be;
// only HasKey, Find and Entries tell the two apart.
TEST_P(PreferenceStoreTest, FreshStoreReadsEveryKeyAsAbsent) {
    PreferenceStore store = Make();
    EXPECT_EQ(store.GetInt(prefkeys::kSound), 0);
    EXPECT_EQ(store.GetFloat(prefkeys::kSteeringRateTouch), 0.0f);
    EXPECT_EQ(store.GetString(prefkeys::kControls), "");
    EXPECT_FALSE(store.HasKey(prefkeys::kCoins));
    EXPECT_FALSE(store.Find(prefkeys::kCoins));
    EXPECT_TRUE(store.Entries().empty());
}

TEST_P(PreferenceStoreTest, EachTypeReadsBackExactlyAndOnlyAsItsOwnType) {
    struct Case {
        const char* what;
        std::string key;
        Value value;
    };
    // Keys must be distinct, since the entry count is compared with the number of rows. The UTF-8
    // literal is split before its last "a" because a hex escape would take that letter as another
    // digit, and the NUL row passes a length of 3 because the plain constructor would stop after
    // "a".
    const Case cases[] = {
        {"int maximum", "IntMax", std::numeric_limits<std::int32_t>::max()},
        {"int minimum", "IntMin", std::numeric_limits<std::int32_t>::min()},
        {"int zero is present, not absent", "Zero", std::int32_t{0}},
        {"float that has no exact decimal", "Tenth", 0.1f},
        {"float largest", "FloatMax", FLT_MAX},
        {"float subnormal", "Tiny", std::numeric_limits<float>::denorm_min()},
        {"negative zero keeps its sign", "NegZero", -0.0f},
        {"empty string is present", "Empty", std::string()},
        {"digits stay text, not a number", "Digits", std::string("0123")},
        {"text that looks like a float", "Real", std::string("1.50")},
        {"UTF-8 text", "Circuit name", std::string("GranBreta\xC3\xB1" "a")},
        {"embedded NUL byte", "Nul", std::string("a\0b", 3)},
        {"quote and SQL text are just data", "O'Brien\"; DROP TABLE prefs; --", std::string("'); DELETE FROM prefs; --")},
        {"long string", "Long", std::string(100000, 'x')},
    };
    // All rows go into one store before any is read, so a write that disturbed another key would
    // show up in the second loop.
    PreferenceStore store = Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The visit picks the setter from the type the variant holds, so a row's value alone
        // decides whether SetInt, SetFloat or SetString is under test.
        ASSERT_TRUE(std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::int32_t>) return store.SetInt(c.key, v);
                else if constexpr (std::is_same_v<T, float>) return store.SetFloat(c.key, v);
                else return store.SetString(c.key, v);
            },
            c.value));
    }
    ASSERT_EQ(store.Entries().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto found = store.Find(c.key);
        ASSERT_TRUE(found);
        EXPECT_TRUE(SameValue(found->value, c.value));
        EXPECT_TRUE(store.HasKey(c.key));
        // The typed getters: the value for its own type, the absent value for the other two.
        Value asInt = store.GetInt(c.key), asFloat = store.GetFloat(c.key), asString = store.GetString(c.key);
        // Each result is wrapped in a Value so that SameValue checks type and bits together. For
        // "Digits", holding "0123", the int read must give 0, the float read 0.0f and the string
        // read "0123"; for "NegZero" a plain == would accept a lost sign.
        EXPECT_TRUE(SameValue(asInt, std::holds_alternative<std::int32_t>(c.value) ? c.value : Value(std::int32_t{0})));
        EXPECT_TRUE(SameValue(asFloat, std::holds_alternative<float>(c.value) ? c.value : Value(0.0f)));
        EXPECT_TRUE(SameValue(asString, std::holds_alternative<std::string>(c.value) ? c.value : Value(std::string())));
    }
}

TEST_P(PreferenceStoreTest, KeysAreCaseSensitiveAndAWriteReplacesTheType) {
    PreferenceStore store = Make();
    ASSERT_TRUE(store.SetInt("Coins", 100));
    EXPECT_FALSE(store.HasKey("coins"));
    EXPECT_EQ(store.GetInt("COINS"), 0);

    ASSERT_TRUE(store.SetString("Coins", "lots"));
    EXPECT_EQ(store.GetInt("Coins"), 0) << "an int read of a key now holding a string is absent";
    EXPECT_EQ(store.GetString("Coins"), "lots");
    ASSERT_TRUE(store.SetFloat("Coins", 2.5f));
    EXPECT_EQ(store.GetString("Coins"), "");
    EXPECT_EQ(store.GetFloat("Coins"), 2.5f);
    // Three writes of three types under one key leave one entry, so a change of type replaces the
    // old value instead of adding a row beside it.
    EXPECT_EQ(store.Entries().size(), 1u);
}

TEST_P(PreferenceStoreTest, NonFiniteFloatsAreRefusedAndTheOldValueStays) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    PreferenceStore store = Make();
    ASSERT_TRUE(store.SetFloat("Rate", 1.5f));
    for (float f : bad) {
        // A new capture for each value keeps the count to the two refused calls below.
        LogCapture log;
        EXPECT_FALSE(store.SetFloat("Rate", f));
        // "Fresh" has never been set, so this shows that a refused write does not create the key,
        // while "Rate" shows that it does not overwrite one.
        EXPECT_FALSE(store.SetFloat("Fresh", f));
        EXPECT_EQ(log.lines().size(), 2u);
    }
    EXPECT_EQ(store.GetFloat("Rate"), 1.5f);
    EXPECT_FALSE(store.HasKey("Fresh"));
}

TEST_P(PreferenceStoreTest, DeleteRemovesOneKeyAndDeleteAllRemovesEvery) {
    PreferenceStore store = Make();
    ASSERT_TRUE(store.SetInt(prefkeys::kPointsDriver, 43));
    // Each key gets its own number as its value, so a later read of key 4 must give 4 and would
    // expose keys that collide.
    for (int n = prefkeys::kPointsIAFirst; n <= prefkeys::kPointsIALast; ++n)
        ASSERT_TRUE(store.SetInt(prefkeys::PointsIAKey(n), n));

    // A championship restart deletes only the player's points.
    EXPECT_TRUE(store.DeleteKey(prefkeys::kPointsDriver));
    EXPECT_FALSE(store.HasKey(prefkeys::kPointsDriver));
    EXPECT_EQ(store.GetInt(prefkeys::PointsIAKey(4)), 4);
    EXPECT_TRUE(store.DeleteKey(prefkeys::kPointsDriver)) << "deleting an absent key is not an error";

    EXPECT_TRUE(store.DeleteAll());
    EXPECT_TRUE(store.Entries().empty());
    EXPECT_FALSE(store.HasKey(prefkeys::PointsIAKey(1)));
    ASSERT_TRUE(store.SetInt(prefkeys::kCoins, 7)) << "the store stays usable after erasing";
    EXPECT_EQ(store.GetInt(prefkeys::kCoins), 7);
}

TEST_P(PreferenceStoreTest, EntriesComeInByteOrderOfTheKeys) {
    PreferenceStore store = Make();
    // The order is neither by locale nor by number: "CarBuy10" precedes "CarBuy2" because '1'
    // sorts below '2', capitals precede small letters, and the byte 0xC3 comes last only if bytes
    // compare as unsigned.
    for (const char* k : {"b", "CarBuy2", "a", "CarBuy10", "B", "\xC3\xB1", "Z"}) ASSERT_TRUE(store.SetInt(k, 1));
    std::vector<std::string> keys;
    for (const auto& e : store.Entries()) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "CarBuy10", "CarBuy2", "Z", "a", "b", "\xC3\xB1"}));
}

TEST(PreferenceStoreFile, EveryChangeSurvivesReopening) {
    test::TempDir dir;
    // The player's own data folder is made with its parents (a named path's folder is not).
    test::ScopedEnv dataDir("TORVEX_DATA_DIR", dir.File("nested/folder"));
    // The path is asked for after the environment variable is set, so the test works in the
    // scratch folder and not on the player's real preferences.
    const std::string path = PreferenceStore::DefaultPath();
    {
        // Each block closes its handle before the next one opens, so the values read later have to
        // come from the file and not from what a handle remembers.
        PreferenceStore store = test::OpenStore(path);
        // OpenStore falls back to memory when an open fails, so this stops the test before it goes
        // on with a store that keeps nothing.
        ASSERT_TRUE(store.persistent());
        ASSERT_TRUE(store.SetInt(prefkeys::kCoins, 1250));
        ASSERT_TRUE(store.SetFloat(prefkeys::kSteeringRateGyro, 0.35f));
        ASSERT_TRUE(store.SetString(prefkeys::kControls, "Gyro"));
        ASSERT_TRUE(store.SetInt(prefkeys::kPointsDriver, 25));
        ASSERT_TRUE(store.DeleteKey(prefkeys::kPointsDriver));
    }
    {
        PreferenceStore store = test::OpenStore(path);
        EXPECT_EQ(store.GetInt(prefkeys::kCoins), 1250);
        EXPECT_EQ(store.GetFloat(prefkeys::kSteeringRateGyro), 0.35f);
        EXPECT_EQ(store.GetString(prefkeys::kControls), "Gyro");
        EXPECT_FALSE(store.HasKey(prefkeys::kPointsDriver));
        ASSERT_TRUE(store.DeleteAll());
    }
    PreferenceStore store = test::OpenStore(path);
    EXPECT_TRUE(store.Entries().empty());
}

TEST(PreferenceStoreFile, TwoHandlesOnOneFileSeeEachOthersWrites) {
    // The game and `torvex-sim prefs` may have the same store open.
    test::TempDir dir;
    PreferenceStore game = test::OpenStore(dir.File("prefs.db"));
    PreferenceStore tool = test::OpenStore(dir.File("prefs.db"));
    // Each side has read the key before the other writes it: what a handle remembers of its
    // reads gives way to the other's writes.
    EXPECT_FALSE(game.HasKey(prefkeys::kCoins));
    ASSERT_TRUE(tool.SetInt(prefkeys::kCoins, 5000));
    EXPECT_EQ(game.GetInt(prefkeys::kCoins), 5000);
    ASSERT_TRUE(game.SetInt(prefkeys::kCoins, 7));
    EXPECT_EQ(game.GetInt(prefkeys::kCoins), 7);
    EXPECT_EQ(tool.GetInt(prefkeys::kCoins), 7);
    ASSERT_TRUE(game.DeleteAll());
    EXPECT_FALSE(tool.HasKey(prefkeys::kCoins));
    EXPECT_FALSE(game.HasKey(prefkeys::kCoins));
    ASSERT_TRUE(tool.SetString(prefkeys::kCoins, "many"));
    EXPECT_EQ(game.GetInt(prefkeys::kCoins), 0) << "a string now: no int";
    EXPECT_EQ(game.GetString(prefkeys::kCoins), "many");
}

// A child process that opens the store at `path` and, for each number the parent sends, stores
// it under "Sound" and answers once it is committed.
class WriterProcess {
public:
    // One pipe carries numbers to the child and the other carries its answers back. The
    // constructor returns in the parent only; the child stays in its loop and leaves through
    // _exit, which skips destructors and exit handlers, so it cannot remove the parent's scratch
    // folder or go on running tests.
    explicit WriterProcess(const std::string& path) {
        int toChild[2], toParent[2];
        if (pipe(toChild) != 0 || pipe(toParent) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // The child must drop its copy of the sending end, or its own read would never see end
            // of file and the parent's waitpid would hang.
            close(toChild[1]);
            close(toParent[0]);
            // Opened after the fork, so the connection is the child's own; SQLite connections must
            // not be carried across a fork.
            auto store = PreferenceStore::Open(path);
            std::int32_t n = 0;
            while (store && read(toChild[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
                // The number is echoed only after SetInt has succeeded, so an answer means the
                // write is done.
                if (!store->SetInt(prefkeys::kSound, n)) _exit(3);
                if (write(toParent[1], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(4);
            }
            // Exit codes: 0 after end of input, 2 if the store did not open, 3 if a write was
            // refused, 4 if the answer could not be sent.
            _exit(store ? 0 : 2);
        }
        close(toChild[0]);
        close(toParent[1]);
        send_ = toChild[1];
        answer_ = toParent[0];
    }
    ~WriterProcess() {
        // Closing the sending end gives the child end of file and ends its loop, so it has to come
        // before waitpid; the wait then reaps the child.
        close(send_);
        close(answer_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    // A copy would close the same descriptors and wait for the same child a second time.
    WriterProcess(const WriterProcess&) = delete;
    WriterProcess& operator=(const WriterProcess&) = delete;

    // Blocks until the child echoes the number, so parent and child run in lockstep and a read
    // made after true comes after the commit.
    bool Write(std::int32_t n) {
        std::int32_t back = 0;
        return write(send_, &n, sizeof n) == static_cast<ssize_t>(sizeof n) &&
               read(answer_, &back, sizeof back) == static_cast<ssize_t>(sizeof back) && back == n;
    }

private:
    pid_t pid_ = -1;
    int send_ = -1, answer_ = -1;
};

TEST(PreferenceStoreFile, AWriteFromElsewhereIsSeenByTheVeryNextRead) {
    // The game answers its reads from memory while nothing has been committed to the file; a
    // write from `torvex-sim prefs` or a second handle must still reach the next read, also
    // across the checkpoints that empty the write-ahead log (one every thousand or so writes).
    using Write = std::function<bool(std::int32_t)>;
    struct Writer {
        const char* what;
        std::function<Write(const std::string& path)> start;  // the writer lives in what it returns
    };
    const Writer writers[] = {
        {"another handle in this process",
         [](const std::string& path) -> Write {
             auto other = std::make_shared<PreferenceStore>(test::OpenStore(path));
             return [other](std::int32_t n) { return other->SetInt(prefkeys::kSound, n); };
         }},
        {"another process",
         [](const std::string& path) -> Write {
             // std::function needs a copyable callable and WriterProcess cannot be copied, so the
             // lambda shares ownership; when the last copy goes, the child is shut down.
             auto child = std::make_shared<WriterProcess>(path);
             return [child](std::int32_t n) { return child->Write(n); };
         }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.what);
        test::TempDir dir;
        const std::string path = dir.File("prefs.db");
        PreferenceStore game = test::OpenStore(path);
        ASSERT_TRUE(game.SetInt(prefkeys::kDamage, 1));
        // Declared after the folder and the game's handle, so it is destroyed first and the writer
        // has finished before the folder is removed.
        const Write write = w.start(path);
        // Reading the key while it is absent gives the handle a remembered answer that the first
        // outside write must displace.
        EXPECT_EQ(game.GetInt(prefkeys::kSound), 0);
        // At a checkpoint roughly every thousand writes, 2500 rounds cross about two of them.
        for (std::int32_t n = 1; n <= 2500; ++n) {
            ASSERT_TRUE(write(n));
            ASSERT_EQ(game.GetInt(prefkeys::kSound), n) << "after write " << n;
            ASSERT_EQ(game.GetInt(prefkeys::kSound), n) << "read again from memory";
            // The game's own writes fall at 500, 1000, 1500, 2000 and 2500, mixing its commits
            // with the other writer's; the last leaves kDamage at 2500.
            if (n % 500 == 0) {
                ASSERT_TRUE(game.SetInt(prefkeys::kDamage, n));  // own writes in between
            }
        }
        EXPECT_EQ(game.GetInt(prefkeys::kDamage), 2500);
    }
}

TEST(PreferenceStoreFile, ZeroByteFileIsAnEmptyStoreAndStaysWhereItIs) {
    test::TempDir dir;
    const std::string path = dir.File("prefs.db");
    test::WriteBytes(path, "");
    LogCapture log;
    PreferenceStore store = test::OpenStore(path);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(store.persistent());
    EXPECT_TRUE(store.Entries().empty());
    ASSERT_TRUE(store.SetInt(prefkeys::kSkin, 3));
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt-1"));
    // Opens a second handle while the first is still open, so the 3 is read through the file and
    // not from the first handle's memory.
    EXPECT_EQ(test::OpenStore(path).GetInt(prefkeys::kSkin), 3);
}

TEST(PreferenceStoreFile, AFileThatCannotBeUsedFailsTheOpenAndIsLeftAlone) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("folder.db"));
    test::WriteBytes(dir.File("plain"), "not a folder");
    test::WriteBytes(dir.File("locked.db"), "");
    // permissions() replaces the whole mode by default, so this leaves owner read and nothing
    // else.
    std::filesystem::permissions(dir.File("locked.db"), std::filesystem::perms::owner_read);
    struct Case {
        const char* what;
        std::string path;
        const char* reason;  // in the one line
    } cases[] = {
        {"a folder where the file should be", dir.File("folder.db"), "folder.db (a folder, not a regular file)"},
        {"a file where its folder should be", dir.File("plain/prefs.db"), "plain/prefs.db"},
        // Once made with its folders and used; only the player's own data folder is made.
        {"a folder that is not there", dir.File("nx/a/b/p.db"), "nx/a/b/p.db (its folder does not exist)"},
        {"no name: SQLite would keep a throwaway file", "", "no store file named"},
        {"the in-memory name", ":memory:", "no store file named"},
        {"a read-only file", dir.File("locked.db"), "read-only"},
        // Once opened as an empty store that kept nothing, leaving "/dev/null-journal" behind.
        {"a device", "/dev/null", "a character device, not a regular file"},
    };
    // Noted beforehand, so a journal that was already there does not fail the check made after the
    // loop.
    const bool strayJournal = std::filesystem::exists("/dev/null-journal");
    for (const auto& c : cases) {
        // The skip is keyed on the row's reason text, so rewording that reason means changing this
        // comparison too.
        if (std::string(c.reason) == "read-only" && geteuid() == 0) continue;  // root writes anything
        LogCapture log;
        // Calls Open directly because test::OpenStore would record the expected refusal as a
        // failure.
        auto store = PreferenceStore::Open(c.path);
        ASSERT_FALSE(store) << c.what;
        EXPECT_NE(store.error().find(c.reason), std::string::npos) << c.what << ": " << store.error();
        EXPECT_EQ(store.error().find('\n'), std::string::npos) << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.db"))) << "a folder is not ours to move";
    if (!strayJournal) {
        EXPECT_FALSE(std::filesystem::exists("/dev/null-journal")) << "nothing is made beside a device";
    }
    EXPECT_EQ(test::ReadBytes(dir.File("plain")), "not a folder");
    EXPECT_FALSE(std::filesystem::exists(dir.File("nx"))) << "a named path's folder was made";
}

}  // namespace
}  // namespace torvex
