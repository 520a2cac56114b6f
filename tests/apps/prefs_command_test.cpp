/*
 * Runs the prefs command inside the test process and checks its exit code, output and error text.
 * Most tests go through Run, which points the command at a store file in the fixture's temporary
 * folder; RunExactly passes the words untouched where the store option is itself the subject.
 * Several tests also open that file directly, before the command to fill it or afterwards to see
 * what was really stored. Across the tests, 0 is success, 1 an absent key, and 2 a bad command
 * line or a store that cannot be used.
 */
#include "apps/sim/prefs_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/prefs/preference_store.h"
#include "platform/prefs/temp_dir.h"

namespace torvex {
namespace {

// The -1 matches none of the exit codes the tests expect.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

class PrefsCommandTest : public ::testing::Test {
protected:
    // Runs the command on this test's own store file (options go before a "--").
    Result Run(std::vector<std::string> args) {
        // The option goes right after the subcommand: {"get", "Coins"} becomes {"get", "--prefs",
        // path_, "Coins"}. Put at the end, it would follow the "--" of one case and be read as
        // plain words. With no words at all it goes in at the front, and there is still no
        // subcommand.
        args.insert(args.begin() + (args.empty() ? 0 : 1), {"--prefs", path_});
        return RunExactly(args);
    }
    static Result RunExactly(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        Result r;
        r.code = sim::PrefsCommand(args, out, err);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // Has to stay above path_, whose initializer calls dir_.File; members are initialized in the
    // order they are declared.
    test::TempDir dir_;
    std::string path_ = dir_.File("prefs.db");
};

// Counts newlines, so a message without its final newline counts as 0 and fails a check for one
// line.
size_t Lines(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(PrefsCommandTest, SetGetAndDeleteRoundTripEachType) {
    struct Case {
        std::vector<std::string> set;  // the words after "set"
        std::string printed;           // what "get" then prints
    };
    // The values are picked for their edges: -2147483648 is the lowest 32-bit int, 0.1 has no
    // exact float yet must print as typed, and an empty string still prints its newline.
    const Case cases[] = {
        {{"Coins", "int", "100"}, "100\n"},
        {{"Fecha", "int", "-2147483648"}, "-2147483648\n"},
        {{"SteeringRateTouch", "float", "0.1"}, "0.1\n"},
        {{"CHALLENGE_BEST_TIME", "float", "83.25"}, "83.25\n"},
        {{"Controls", "string", "Gyro"}, "Gyro\n"},
        {{"CHALLENGE_USERNAME", "string", "Ana Lopez"}, "Ana Lopez\n"},
        {{"CHALLENGE_TRACK", "string", ""}, "\n"},
        {{"--", "--odd-key", "string", "--odd-value"}, "--odd-value\n"},  // "--" ends the options
    };
    for (const auto& c : cases) {
        std::vector<std::string> set = {"set"};
        set.insert(set.end(), c.set.begin(), c.set.end());
        SCOPED_TRACE(testing::PrintToString(set));
        Result s = Run(set);
        ASSERT_EQ(s.code, 0) << s.err;
        EXPECT_EQ(s.out, "");

        // In the "--" case the key is the second word. get and delete need the marker as well, or
        // "--odd-key" would be taken for an option.
        bool literal = c.set[0] == "--";
        std::string key = c.set[literal ? 1 : 0];
        std::vector<std::string> keyWords = literal ? std::vector<std::string>{"--", key} : std::vector<std::string>{key};
        std::vector<std::string> get = {"get"}, del = {"delete"};
        get.insert(get.end(), keyWords.begin(), keyWords.end());
        del.insert(del.end(), keyWords.begin(), keyWords.end());

        Result g = Run(get);
        EXPECT_EQ(g.code, 0) << g.err;
        EXPECT_EQ(g.out, c.printed);
        EXPECT_EQ(Run(del).code, 0);
        // An absent key gives status 1 and no output, which sets it apart from a stored empty
        // string with status 0 and a bare newline.
        Result gone = Run(get);
        EXPECT_EQ(gone.code, 1);
        EXPECT_EQ(gone.out, "");
        EXPECT_EQ(Lines(gone.err), 1u);
        EXPECT_NE(gone.err.find(key), std::string::npos);
        EXPECT_EQ(Run(del).code, 1) << "deleting an absent key says so";
    }
}

TEST_F(PrefsCommandTest, WritesLandInTheStoreWithTheirType) {
    ASSERT_EQ(Run({"set", "SteeringRateGyro", "float", "0.35"}).code, 0);
    ASSERT_EQ(Run({"set", "Skin", "int", "7"}).code, 0);
    ASSERT_EQ(Run({"set", "Skin", "string", "seven"}).code, 0);  // a set replaces the type too
    PreferenceStore store = test::OpenStore(path_);
    EXPECT_EQ(store.GetFloat("SteeringRateGyro"), 0.35f);
    // The key now holds a string, so reading it as an int gives 0 and not the earlier 7.
    EXPECT_EQ(store.GetInt("Skin"), 0);
    EXPECT_EQ(store.GetString("Skin"), "seven");
}

TEST_F(PrefsCommandTest, DumpListsEveryKeyInKeyOrder) {
    {
        // The inner scope ends this store's life before the command opens the same file.
        PreferenceStore store = test::OpenStore(path_);
        // Written out of key order on purpose of the check: a dump in the order of writing would
        // start with Coins and fail.
        store.SetInt("Coins", 100);
        store.SetFloat("SteeringRateTouch", 0.1f);
        store.SetString("CHALLENGE_USERNAME", "two\nlines");
    }
    Result plain = Run({"dump"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    // The line break inside the value is printed as a backslash and an n, which keeps the plain
    // dump at one line per key. The JSON form below gives back the real line break.
    EXPECT_EQ(plain.out,
              "CHALLENGE_USERNAME string two\\nlines\n"
              "Coins int 100\n"
              "SteeringRateTouch float 0.1\n");

    Result json = Run({"dump", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    auto doc = nlohmann::json::parse(json.out);
    ASSERT_TRUE(doc.is_object());
    ASSERT_EQ(doc.size(), 3u);
    // Compares the whole object, so an extra field in an entry would fail too.
    EXPECT_EQ(doc["Coins"], (nlohmann::json{{"type", "int"}, {"value", 100}}));
    EXPECT_TRUE(doc["Coins"]["value"].is_number_integer());
    EXPECT_EQ(doc["SteeringRateTouch"]["type"], "float");
    EXPECT_TRUE(doc["SteeringRateTouch"]["value"].is_number_float());
    // The parser reads 0.1 as a double; narrowed to float it has to be the very value that was
    // stored.
    EXPECT_EQ(doc["SteeringRateTouch"]["value"].get<float>(), 0.1f);
    EXPECT_NE(json.out.find("0.1"), std::string::npos);
    EXPECT_EQ(json.out.find("0.100000"), std::string::npos) << "the float's shortest text, not its double expansion";
    EXPECT_EQ(doc["CHALLENGE_USERNAME"], (nlohmann::json{{"type", "string"}, {"value", "two\nlines"}}));
}

TEST_F(PrefsCommandTest, DumpOfAnEmptyStoreIsEmpty) {
    EXPECT_EQ(Run({"dump"}).out, "");
    // The JSON form of an empty store is still a document, {}, that a reader can parse.
    EXPECT_EQ(nlohmann::json::parse(Run({"dump", "--json"}).out), nlohmann::json::object());
}

TEST_F(PrefsCommandTest, AMalformedCommandLineIsOneLineAndExitTwoAndTouchesNoStore) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // --prefs FILE is added after the subcommand
    };
    // The numbers sit just outside their types: 2147483648 is one more than the largest 32-bit
    // int, and 1e39 is above the largest float, about 3.4e38. In the last case the command gets
    // two --prefs options, because Run adds its own.
    const Case cases[] = {
        {"no subcommand", {}},
        {"unknown subcommand", {"list"}},
        {"get without a key", {"get"}},
        {"get with an extra word", {"get", "Coins", "Skin"}},
        {"delete without a key", {"delete"}},
        {"delete with an extra word", {"delete", "Coins", "now"}},
        {"dump with a word", {"dump", "Coins"}},
        {"set without a value", {"set", "Coins", "int"}},
        {"set without a type", {"set", "Coins"}},
        {"set with an extra word", {"set", "Coins", "int", "1", "2"}},
        {"unknown type", {"set", "Coins", "bool", "1"}},
        {"type names are exact", {"set", "Coins", "Int", "1"}},
        {"int with trailing text", {"set", "Coins", "int", "12x"}},
        {"int with a fraction", {"set", "Coins", "int", "1.5"}},
        {"int past 32 bits", {"set", "Coins", "int", "2147483648"}},
        {"empty int", {"set", "Coins", "int", ""}},
        {"float that is no number", {"set", "Rate", "float", "fast"}},
        {"float NaN", {"set", "Rate", "float", "nan"}},
        {"float infinity", {"set", "Rate", "float", "inf"}},
        {"float beyond float range", {"set", "Rate", "float", "1e39"}},
        {"--json outside dump", {"get", "Coins", "--json"}},
        {"unknown option", {"dump", "--verbose"}},
        {"--json twice", {"dump", "--json", "--json"}},
        {"--prefs twice", {"dump", "--prefs", "/tmp/other.db"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = Run(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        // The cases share one path, so a file left by any earlier case would show up here as well.
        EXPECT_FALSE(std::filesystem::exists(path_)) << "nothing is opened before the command line is valid";
    }
    // Run would add a --prefs of its own, and the line would then be about a repeated option and
    // not about a missing file name.
    Result missingFile = RunExactly({"dump", "--prefs"});
    EXPECT_EQ(missingFile.code, 2);
    EXPECT_EQ(Lines(missingFile.err), 1u);
}

TEST_F(PrefsCommandTest, ADamagedStoreIsReportedAndReplaced) {
    test::WriteBytes(path_, "definitely not a database");
    Result r = Run({"dump"});
    // A damaged file does not fail the command: it carries on with an empty store, so the dump
    // prints nothing, and the error text tells where the old file went.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(path_ + ".corrupt-1"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(path_ + ".corrupt-1"));
}

TEST_F(PrefsCommandTest, AStoreThatCannotBeUsedFailsInsteadOfWritingNowhere) {
    // A folder at path_ cannot be opened as a store file, and "plain", being a file, cannot be the
    // folder of "plain/prefs.db".
    std::filesystem::create_directory(path_);
    test::WriteBytes(dir_.File("plain"), "a file");
    struct Case {
        const char* what;
        std::string store;
        const char* named;  // in the one line of the error
    } cases[] = {
        {"a folder where the file should be", path_, path_.c_str()},
        {"a file where the folder should be", dir_.File("plain/prefs.db"), "plain/prefs.db"},
        {"no name at all: a write would go to a throwaway file", "", "no store file named"},
    };
    for (const auto& c : cases) {
        // The reading commands are tried as well as set: an unusable store must give an error
        // there too, not an empty answer.
        for (std::vector<std::string> command : {std::vector<std::string>{"set", "Coins", "int", "5"},
                                                 std::vector<std::string>{"get", "Coins"}, std::vector<std::string>{"dump"}}) {
            // RunExactly is used because each case names its own store; none of these commands has
            // a "--", so the option can go last.
            command.insert(command.end(), {"--prefs", c.store});
            Result r = RunExactly(command);
            EXPECT_EQ(r.code, 2) << c.what << ": " << command[0];
            EXPECT_EQ(Lines(r.err), 1u) << c.what << ": " << r.err;
            EXPECT_NE(r.err.find(c.named), std::string::npos) << c.what << ": " << r.err;
        }
    }
}

TEST_F(PrefsCommandTest, WithoutPrefsItUsesThePlayersOwnStore) {
    Result r;
    {
        // With no --prefs the command looks in TORVEX_DATA_DIR, which is set to the test's folder
        // for this block so that the real player's store stays out of it.
        test::ScopedEnv data("TORVEX_DATA_DIR", dir_.File("data"));
        r = RunExactly({"set", "Coins", "int", "42"});
    }
    ASSERT_EQ(r.code, 0) << r.err;
    // Opened by its full path, so this check does not depend on the environment variable.
    EXPECT_EQ(test::OpenStore(dir_.File("data/prefs.db")).GetInt("Coins"), 42);
}

}  // namespace
}  // namespace torvex
