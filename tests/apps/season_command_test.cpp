/*
 * Runs championship rounds through the season command inside the test process, on a store in a
 * temporary folder, and checks the JSON or plain report against the values left in the store. The
 * store carries the season from one call to the next: the round to race, each driver's points, the
 * coins and the prize state. One test starts from an empty store, and another writes a season near
 * its end and then runs the command twice to see it close and begin again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/sim/season_command.h"
#include "core/prefs_keys.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/temp_dir.h"
#include "standings/race_rules.h"

namespace torvex::sim {
namespace {

class SeasonCommandTest : public ::testing::Test {
protected:
    // Declared before prefs because the path is built from it.
    test::TempDir dir;
    const std::string prefs = dir.File("prefs.db");
    struct Outcome {
        int status;
        std::string out, err;
        nlohmann::json json() const { return nlohmann::json::parse(out); }
    };
    Outcome Season(std::vector<std::string> args) {
        args.insert(args.end(), {"--prefs", prefs});
        std::ostringstream out, err;
        int status = SeasonCommand(args, out, err);
        return {status, out.str(), err.str()};
    }
    static int Points(const nlohmann::json& round, const char* driver) { return round["points"][driver].get<int>(); }
};

TEST_F(SeasonCommandTest, AFreshStoreRacesTheFirstRoundsThroughTheScreensAndScoresEach) {
    Outcome r = Season({"--rounds", "2", "--difficulty", "3", "--seed", "5", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = r.json();
    ASSERT_EQ(j["rounds"].size(), 2u);
    const char* scenes[] = {"Australia", "Barhein"};
    // you adds up the player's points by the places shown, and others holds the sum over the five
    // drivers after the round before.
    int you = 0, others = 0;
    for (size_t n = 0; n < 2; ++n) {
        const auto& round = j["rounds"][n];
        EXPECT_EQ(round["fecha"], n + 1);
        EXPECT_EQ(round["scene"], scenes[n]);
        const int position = round["position"];
        ASSERT_GE(position, 1);
        ASSERT_LE(position, 5);
        // The report's points are running totals, so each round's award is added to the earlier
        // ones before the comparison.
        you += PointsFor(position);
        EXPECT_EQ(Points(round, "You"), you) << "the place the finish screen showed is the one scored";
        int all = 0;
        for (const char* d : {"You", "Tiko", "Rovan", "Bexo", "Quen"}) all += Points(round, d);
        EXPECT_GT(all, others) << "every round adds points";
        others = all;
    }
    // The final table is the last round's points, leader first.
    const auto& last = j["rounds"][1];
    ASSERT_EQ(j["final"].size(), 5u);
    for (size_t row = 0; row < 5; ++row) {
        // Each row of the table is a pair of name and points.
        const std::string name = j["final"][row][0];
        EXPECT_EQ(j["final"][row][1], last["points"][name]) << name;
        // Drivers level on points may stand in either order, so a row has to be no higher than the
        // one above it, not strictly lower.
        if (row > 0) {
            EXPECT_GE(j["final"][row - 1][1].get<int>(), j["final"][row][1].get<int>());
        }
    }
    EXPECT_FALSE(j["over"]);
    EXPECT_EQ(j["prize"], 0);
    EXPECT_EQ(j["champ"], 1);
    EXPECT_EQ(j["difficulty"], 3);
    PreferenceStore store = test::OpenStore(prefs);
    // Two rounds were raced from round 1, so the store now points at round 3.
    EXPECT_EQ(store.GetInt(prefkeys::kFecha), 3);
    EXPECT_EQ(store.GetInt(prefkeys::kDifficulty), 3) << "stored for the opponents";
    EXPECT_EQ(store.GetInt(prefkeys::kTipoCarrera), 3) << "through the mode menu";
}

TEST_F(SeasonCommandTest, TheSeasonsEndPaysThePrizeOnceAndAFinishedSeasonBeginsAnew) {
    {
        PreferenceStore store = test::OpenStore(prefs);
        // Two rounds to go, the player out of reach.
        store.SetInt(prefkeys::kPointsDriver, 400);
        // The opponents get 101 to 104 points. Two rounds at 25 points each bring the best of them
        // to 154 at most, far below the player's 400, so the champion is certain whatever happens
        // in the races.
        for (int i = 1; i <= 4; ++i) store.SetInt(prefkeys::PointsIAKey(i), 100 + i);
        // The season has 21 rounds, so starting at 20 leaves two.
        store.SetInt(prefkeys::kFecha, 20);
        store.SetInt(prefkeys::kChamp, 1);
        store.SetInt(prefkeys::kCoins, 70);
    }
    // Without --rounds the command races on to the end of the season.
    Outcome end = Season({"--json"});
    ASSERT_EQ(end.status, 0) << end.err;
    auto j = end.json();
    ASSERT_EQ(j["rounds"].size(), 2u);
    EXPECT_EQ(j["rounds"][0]["scene"], "Brazil");
    EXPECT_EQ(j["rounds"][1]["scene"], "AbuDhabi");
    EXPECT_TRUE(j["over"]);
    EXPECT_EQ(j["final"][0][0], "You");
    EXPECT_EQ(j["prize"], 1000);
    EXPECT_EQ(j["coins_balance"], 70 + 1000);
    // The value moves from 1 to 2 when the season ends, and the new season below sets it back to
    // 1.
    EXPECT_EQ(j["champ"], 2);

    // The same store again: the season is over, so a new one begins; nothing more is paid.
    Outcome again = Season({"--rounds", "1"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("round  1  Australia"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("standings, the season not over:"), std::string::npos) << again.out;
    // The balance is still 70 + 1000 = 1070, so the second call did not pay the prize again.
    EXPECT_NE(again.out.find("prize: 0 coins\ncoins: 1070\n"), std::string::npos) << again.out;
    PreferenceStore store = test::OpenStore(prefs);
    EXPECT_EQ(store.GetInt(prefkeys::kFecha), 2);
    EXPECT_EQ(store.GetInt(prefkeys::kChamp), 1);
    // One round gives 25 points at most, so a higher number would mean that the 400 had been
    // carried over.
    EXPECT_LE(store.GetInt(prefkeys::kPointsDriver), 25) << "the old points are gone";
}

TEST_F(SeasonCommandTest, BadArgumentsAreRefusedInOneLineBeforeAnythingRuns) {
    // 0 and 22 lie just outside the 1 to 21 rounds a season can have. These calls name no store,
    // as they must be refused before one is needed.
    for (std::vector<std::string> args : {std::vector<std::string>{"--rounds", "0"}, {"--rounds", "22"}, {"--difficulty", "4"},
                                          {"--seed", "x"}, {"--rounds"}, {"lap"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(SeasonCommand(args, out, err), 2) << args.front();
        const std::string said = err.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_TRUE(out.str().empty());
    }
    // A named store that cannot be used is an error, not a season on a throwaway store.
    std::filesystem::create_directory(dir.File("folder.db"));
    // New streams, since those in the loop lived for one case each.
    std::ostringstream out, err;
    EXPECT_EQ(SeasonCommand({"--prefs", dir.File("folder.db")}, out, err), 2);
    EXPECT_NE(err.str().find("folder.db"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace torvex::sim
