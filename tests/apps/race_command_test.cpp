/*
 * Drives RaceCommand in-process with argument lists and checks four results: the exit status, what
 * went to each stream, the JSON report and the values left in the preference store. The fixture
 * gives a test its own store path, Race adds that path to the arguments, and TearDown deletes the
 * files. Tests that need starting values write them before the run, and those that check what was
 * saved reopen the store afterwards. Two tests call RaceCommand directly, because they must choose
 * for themselves whether and how --prefs is given.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/sim/race_command.h"
#include "core/prefs_keys.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/temp_dir.h"

namespace torvex::sim {
namespace {

class RaceCommandTest : public ::testing::Test {
protected:
    // The process id keeps parallel runs of the test program apart, and the test name keeps tests
    // within one process apart. This initializer runs when gtest builds the fixture, by which time
    // current_test_info() is already set.
    std::string prefs = (std::filesystem::temp_directory_path() /
                         ("race-cmd-" + std::to_string(::getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db"))
                            .string();
    void TearDown() override {
        // The empty suffix is the database itself; the other two are the side files SQLite keeps
        // in write-ahead mode. remove() just returns false for a file that does not exist, so
        // tests that never create the store need no special case.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(prefs + suffix);
    }
    struct Outcome {
        int status;
        std::string out, err;
        // Throws if the output is not exactly one JSON document, so stray text on stdout fails a
        // test too. After a failed run the output may be empty, which is why several tests assert
        // the status first.
        nlohmann::json json() const { return nlohmann::json::parse(out); }
    };
    // Takes the arguments by value, so adding the store option leaves the caller's list as it was.
    Outcome Race(std::vector<std::string> args) {
        args.push_back("--prefs");
        args.push_back(prefs);
        std::ostringstream out, err;
        int status = RaceCommand(args, out, err);
        return {status, out.str(), err.str()};
    }
};

TEST_F(RaceCommandTest, AThreeLapRaceWithTheBotEndsAtTheFinishScreenAndPaysIntoTheStore) {
    {
        // The inner scope destroys this store object before Race opens the same file, so the two
        // do not overlap.
        PreferenceStore store = test::OpenStore(prefs);
        store.SetInt(prefkeys::kCoins, 300);
        store.SetInt(prefkeys::kSkin, 5);  // kept as found
    }
    // No --type is given, so the type 1 expected below is what the command picks by default.
    Outcome r = Race({"--circuit", "Monaco", "--laps", "3", "--difficulty", "2", "--seed", "7", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = r.json();
    EXPECT_TRUE(j["finished"]);
    EXPECT_EQ(j["type"], 1);
    EXPECT_EQ(j["laps"], 3);
    EXPECT_EQ(j["player"]["laps"], 3);
    EXPECT_EQ(j["grid"], (nlohmann::json{"CarIA1", "CarIA2", "CarIA3", "CarIA4", "You"}));
    int position = j["player"]["position"], coins = j["player"]["coins"];
    EXPECT_GE(position, 1);
    EXPECT_LE(position, 5);
    // Indexed by finishing position, which starts at 1, so entry 0 is a filler. Third place pays
    // 25, for example, and the balance then goes from 300 to 325.
    const int reward[] = {0, 100, 50, 25, 0, 0};
    EXPECT_EQ(coins, reward[position]);
    EXPECT_EQ(j["coins_balance"], 300 + coins);
    ASSERT_EQ(j["opponents"].size(), 4u);
    for (const auto& o : j["opponents"]) EXPECT_GE(o["laps"].get<int>(), 1) << o;  // they raced

    // Reading the file again shows that the reward and the chosen options were saved and not
    // merely reported.
    PreferenceStore store = test::OpenStore(prefs);
    EXPECT_EQ(store.GetInt(prefkeys::kCoins), 300 + coins);
    EXPECT_EQ(store.GetInt(prefkeys::kTipoCarrera), 1);
    EXPECT_EQ(store.GetInt(prefkeys::kLaps), 3);
    EXPECT_EQ(store.GetInt(prefkeys::kDifficulty), 2);
    EXPECT_EQ(store.GetInt(prefkeys::kSkin), 5);
}

TEST_F(RaceCommandTest, TheSameSeedGivesTheSameRace) {
    auto run = [&] {
        // Without this the second run would start with the coins won in the first, and
        // coins_balance would differ even for identical races.
        std::filesystem::remove(prefs);
        auto j = Race({"--circuit", "Canada", "--laps", "2", "--difficulty", "3", "--seed", "11", "--json"}).json();
        // Real elapsed time varies from run to run; everything else in the report must match
        // exactly.
        j.erase("wall_seconds");
        return j;
    };
    auto a = run(), b = run();
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a["finished"]);
}

TEST_F(RaceCommandTest, AChampionshipRaceScoresWithNextRace) {
    {
        PreferenceStore store = test::OpenStore(prefs);
        store.SetInt(prefkeys::kPointsDriver, 10);
        // The opponents start with 20, 30, 40 and 50 points, so the gains have to be worked out
        // against a different base for each.
        for (int i = 1; i <= 4; ++i) store.SetInt(prefkeys::PointsIAKey(i), 10 * (i + 1));
        store.SetInt(prefkeys::kFecha, 4);
        store.SetInt(prefkeys::kLaps, 7);  // the race is 3 laps whatever was stored
    }
    // --laps is left out on purpose: the expected 3 must come from the race type and not from the
    // stored 7. --next-race is what should move kFecha from 4 to 5.
    Outcome r = Race({"--circuit", "TestCircuit", "--type", "3", "--seed", "3", "--next-race", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = r.json();
    EXPECT_TRUE(j["finished"]);
    EXPECT_EQ(j["laps"], 3);
    EXPECT_EQ(j["grid"], (nlohmann::json{"Quen", "Bexo", "Rovan", "Tiko", "You"}));
    PreferenceStore store = test::OpenStore(prefs);
    EXPECT_EQ(store.GetInt(prefkeys::kFecha), 5);
    // Takes off the 10 points stored before the run, leaving what this one race earned.
    int points = store.GetInt(prefkeys::kPointsDriver) - 10;
    EXPECT_TRUE(points == 25 || points == 20 || points == 18 || points == 15 || points == 10) << points;
    int total = points;
    // Adds each opponent's gain by removing its starting value, for example 40 for the third.
    for (int i = 1; i <= 4; ++i) total += store.GetInt(prefkeys::PointsIAKey(i)) - 10 * (i + 1);
    // Five separate places would give 88 points in total, so the bound is 78.
    EXPECT_GE(total, 25 + 20 + 18 + 15 + 10 - 10);  // shared places may give a little less
}

TEST_F(RaceCommandTest, ATimeTrialRunsToTheTimeLimitAlone) {
    // The race is expected to stop at the limit and not at a finish, so finished is false while
    // sim_seconds has reached 70. That clock counts simulated time, not the time the test takes.
    auto j = Race({"--circuit", "TestCircuit", "--type", "2", "--max-seconds", "70", "--json"}).json();
    EXPECT_FALSE(j["finished"]);
    EXPECT_GE(j["sim_seconds"].get<double>(), 70);
    EXPECT_TRUE(j["opponents"].empty());
    EXPECT_GE(j["player"]["laps"].get<int>(), 1);
    EXPECT_EQ(j["grid"], (nlohmann::json{"You"}));
}

TEST_F(RaceCommandTest, WithoutPrefsItRacesOnAThrowawayStoreAndLeavesThePlayersSaveAlone) {
    test::TempDir home;
    // Points the data folder into the temporary one, so the store at stake here is the test's and
    // not that of whoever runs it.
    test::ScopedEnv data("TORVEX_DATA_DIR", home.File("data"));
    const std::string own = home.File("data/prefs.db");
    // The temporary store is destroyed at the end of this statement, before the command starts.
    test::OpenStore(own).SetInt(prefkeys::kCoins, 300);
    std::ostringstream out, err;
    // Calls the command directly because Race would add --prefs, and its absence is what is being
    // tested.
    ASSERT_EQ(RaceCommand({"--circuit", "TestCircuit", "--laps", "1", "--seed", "2", "--json"}, out, err), 0) << err.str();
    auto j = nlohmann::json::parse(out.str());
    ASSERT_TRUE(j["finished"]);
    // Equal values mean the store began with no coins; had the run used the player's store, the
    // balance would be 300 higher.
    EXPECT_EQ(j["coins_balance"], j["player"]["coins"]) << "the reward went to a store of its own";
    PreferenceStore player = test::OpenStore(own);
    EXPECT_EQ(player.GetInt(prefkeys::kCoins), 300);
    // Checks that the keys are absent and not just their values: a race writes its type and laps
    // to the store it uses, so either key here would show that this store had been touched.
    EXPECT_FALSE(player.HasKey(prefkeys::kTipoCarrera));
    EXPECT_FALSE(player.HasKey(prefkeys::kLaps));
}

TEST_F(RaceCommandTest, ANamedStoreThatCannotBeUsedIsAnErrorNotAThrowaway) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.File("folder.db"));
    test::WriteBytes(dir.File("plain"), "a file");
    // A folder in place of the file, a path that runs through a regular file, and an empty name.
    for (const std::string& store : {dir.File("folder.db"), dir.File("plain/prefs.db"), std::string()}) {
        std::ostringstream out, err;
        EXPECT_EQ(RaceCommand({"--circuit", "TestCircuit", "--prefs", store}, out, err), 2) << store;
        // Each call to err.str() returns a new string, so begin() and end() must come from one
        // kept copy.
        const std::string said = err.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // Searching for an empty name would match any text, so that case looks for the wording of
        // the message instead.
        EXPECT_NE(said.find(store.empty() ? "no store file named" : store), std::string::npos) << said;
        EXPECT_TRUE(out.str().empty());
    }
}

TEST_F(RaceCommandTest, EveryCarsPlaceIsTheOrderOverTheLineAndThePlayerIsPaidForIts) {
    // Italia, seed 10, was the report of a player shown and paid as 4th behind four opponents
    // that had all finished (past bug).
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--circuit", "TestCircuit", "--laps", "2", "--seed", "4"},
             {"--circuit", "14", "--laps", "3", "--difficulty", "3", "--seed", "10"}}) {
        // Starts from an empty store, so that the final balance can be compared with this race's
        // coins alone.
        std::filesystem::remove(prefs);
        std::vector<std::string> withJson = args;
        withJson.push_back("--json");
        auto j = Race(withJson).json();
        ASSERT_TRUE(j["finished"]) << j;
        struct Car {
            int place;
            // Empty when the report gives null, as for a car still racing when the race ended.
            std::optional<double> time;
        };
        std::vector<Car> cars;
        auto add = [&cars](const nlohmann::json& c) {
            cars.push_back({c["position"].get<int>(),
                            c["race_time"].is_null() ? std::nullopt : std::optional<double>(c["race_time"].get<double>())});
        };
        add(j["player"]);
        for (const auto& o : j["opponents"]) add(o);
        std::sort(cars.begin(), cars.end(), [](const Car& a, const Car& b) { return a.place < b.place; });
        // After sorting, the places must run 1, 2, 3 and so on with no gap or repeat; places 1, 2,
        // 2 would fail at the third car.
        for (size_t k = 0; k < cars.size(); ++k) EXPECT_EQ(cars[k].place, static_cast<int>(k) + 1) << j;
        ASSERT_TRUE(j["player"]["race_time"].is_number()) << "the player finished";
        for (size_t k = 1; k < cars.size(); ++k) {
            // The timed ones first, in the order of their times; the ones still racing after.
            if (cars[k].time) {
                // A timed car behind an untimed one is a wrong order. The check must be fatal,
                // since the next line dereferences both times.
                ASSERT_TRUE(cars[k - 1].time) << j;
                EXPECT_LE(*cars[k - 1].time, *cars[k].time) << j;
            }
        }
        const int reward[] = {0, 100, 50, 25, 0, 0};
        EXPECT_EQ(j["player"]["coins"], reward[j["player"]["position"].get<int>()]) << j;
        EXPECT_EQ(j["coins_balance"], j["player"]["coins"]) << j;
    }
}

// A file that the circuits check refused for its identity was raced all the same, and a
// refused file was reported as "scene 'Monaco' has no race in it", naming no file.
TEST_F(RaceCommandTest, ACircuitFileThatIsRefusedIsNotRacedAndTheLineNamesIt) {
    test::TempDir root;
    std::filesystem::create_directories(root.File("circuits"));
    test::ScopedEnv data("TORVEX_DATA_ROOT", root.path().string());
    const std::string file = root.File("circuits/06-Monaco.json");
    const std::string good = test::ReadBytes(TORVEX_SOURCE_DATA_DIR "/circuits/06-Monaco.json");
    // Edits the first match in the good file. The check for npos makes a change in the file's
    // layout fail here, where otherwise the unaltered text would be tested as a bad one; returning
    // early also avoids replace() throwing for that position.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        {"the number of another row", replaced("\"number\": 6", "\"number\": 7"), "it is circuit 7 'Monaco', not 6 'Monaco'"},
        {"another scene", replaced("\"scene\": \"Monaco\"", "\"scene\": \"Monte\""), "it is circuit 6 'Monte', not 6 'Monaco'"},
        {"a file that is no circuit", "{}", "'format'"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same path, so only the contents can cause the refusal.
        test::WriteBytes(file, c.text);
        Outcome r = Race({"--circuit", "6", "--type", "2", "--max-seconds", "1"});
        EXPECT_NE(r.status, 0) << c.what;
        EXPECT_NE(r.err.find("circuit file " + file + ": "), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.what;
    }
    // The control: with the same path and arguments, the good contents must race, which shows that
    // the refusals above do not come from the temporary folder setup.
    test::WriteBytes(file, good);
    EXPECT_EQ(Race({"--circuit", "6", "--type", "2", "--max-seconds", "1"}).status, 0) << "the file as it should be races";
}

TEST_F(RaceCommandTest, BadArgumentsGiveOneLineAndStatusTwo) {
    // Race still adds its --prefs pair to each of these, so the empty list reaches the command as
    // a store with no circuit.
    const std::vector<std::vector<std::string>> cases = {
        {},                                            // no circuit
        {"--circuit", "30"},                           // out of the catalogue
        {"--circuit", "Atlantis"},                     // no such scene
        {"--circuit", "1", "--type", "7"},
        {"--circuit", "1", "--difficulty", "0"},
        {"--circuit", "1", "--laps", "zero"},
        {"--circuit", "1", "--driver", "robot"},
        {"--circuit", "1", "--seed"},
        {"--circuit", "1", "--fast"},
    };
    for (const auto& c : cases) {
        Outcome r = Race(c);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(c);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace torvex::sim
