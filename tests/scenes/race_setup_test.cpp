// A race's set-up, read once from the keys the menus store when its scene is built, and the
// seed of its own that makes it repeat whatever ran before it.

#include <gtest/gtest.h>

#include "ai/car_engine.h"
#include "core/prefs_keys.h"
#include "platform/engine/log.h"
#include "platform/render/livery.h"
#include "scenes/race_kit.h"
#include "scenes/race_setup_reader.h"
#include "support/game_context.h"

namespace torvex {
namespace {

using Keys = std::vector<std::pair<std::string_view, int>>;

// Each row gives the stored keys and the scene's name, then the whole set-up expected. Keys a row
// leaves out test the defaults, such as difficulty 1 and livery 1.
TEST(RaceSetupReader, TheMenusKeysGiveTheRace) {
    struct Case {
        const char* why;
        Keys keys;
        std::string_view scene;
        int type, circuit, laps, difficulty, livery;
        // Not every corrected value is logged: difficulty 7 becomes 3 in silence, while car 54
        // becomes car 1 with one line.
        int logged;  // lines about values refused
    } cases[] = {
        {"a fresh store: a single race on car 1", {}, "Australia", 1, 1, 0, 1, 1, 0},
        {"a single race as circuit selection stores it",
         {{prefkeys::kTipoCarrera, 1}, {prefkeys::kLaps, 5}, {prefkeys::kDifficulty, 3}, {prefkeys::kSkin, 17}},
         "Monaco", 1, 6, 5, 3, 17, 0},
        {"a championship round is three laps whatever is stored", {{prefkeys::kTipoCarrera, 3}, {prefkeys::kLaps, 10}},
         "AbuDhabi", 3, 21, kChampionshipLaps, 1, 1, 0},
        {"a time trial has no end", {{prefkeys::kTipoCarrera, 2}, {prefkeys::kLaps, 3}}, "Miami", 2, 29, kEndlessLaps, 1, 1, 0},
        {"nor has the online race", {{prefkeys::kTipoCarrera, 5}}, "1-ARG_Online", 5, 0, kEndlessLaps, 1, 1, 0},
        {"a scene outside the catalogue is circuit 0", {{prefkeys::kLaps, 2}}, "TestCircuit", 1, 0, 2, 1, 1, 0},
        {"no race type: a single race", {{prefkeys::kTipoCarrera, 9}, {prefkeys::kLaps, 2}}, "Australia", 1, 1, 2, 1, 1, 1},
        {"a difficulty past the ends is the nearest", {{prefkeys::kDifficulty, 7}}, "Australia", 1, 1, 0, 3, 1, 0},
        {"no such car: car 1", {{prefkeys::kSkin, 54}}, "Australia", 1, 1, 0, 1, 1, 1},
    };
    for (const auto& c : cases) {
        // A new store for each row, so that no key from an earlier row hides a default.
        PreferenceStore store = PreferenceStore::InMemory();
        for (const auto& [key, value] : c.keys) store.SetInt(key, value);
        // Opened after the store is filled and just before the read, so the lines counted are
        // those of this row's read alone.
        LogCapture log;
        RaceSetup s = ReadRaceSetup(store, c.scene);
        EXPECT_EQ(s.type, c.type) << c.why;
        EXPECT_EQ(s.circuit, c.circuit) << c.why;
        EXPECT_EQ(s.laps, c.laps) << c.why;
        EXPECT_EQ(s.difficulty, c.difficulty) << c.why;
        EXPECT_EQ(s.livery, c.livery) << c.why;
        EXPECT_EQ(static_cast<int>(log.lines().size()), c.logged) << c.why;
    }
}

TEST(RaceSetupReader, AChampionshipRoundCarriesTheStandingsBeforeIt) {
    PreferenceStore store = PreferenceStore::InMemory();
    store.SetInt(prefkeys::kPointsDriver, 30);
    for (int i = 1; i <= 4; ++i) store.SetInt(prefkeys::PointsIAKey(i), 10 * i);
    // The points are already stored here, but with no race type set the race is a single one, so
    // all five standings must be zero.
    EXPECT_EQ(ReadRaceSetup(store, "Monaco").standings, (std::array<int, 5>{})) << "a single race has none";
    store.SetInt(prefkeys::kTipoCarrera, 3);
    // The player's points come first, then the four opponents' in the order of their keys: 30,
    // then 10 * 1 to 10 * 4.
    EXPECT_EQ(ReadRaceSetup(store, "Monaco").standings, (std::array<int, 5>{30, 10, 20, 30, 40}));
}

TEST(RaceSetupReader, TheChallengeIdentityOnlyInAChallengeAndAKeyOfAnotherTypeIsAbsent) {
    PreferenceStore store = PreferenceStore::InMemory();
    store.SetString(prefkeys::kChallengeId, "Winter Cup");
    store.SetString(prefkeys::kChallengeTrack, "MonacoGP");
    store.SetString(prefkeys::kChallengeUsername, "Ana");
    store.SetString(prefkeys::kChallengeUserId, "4821");
    store.SetFloat(prefkeys::kChallengeBestTime, 65.5f);
    // All the challenge keys are stored by now. Only the missing race type keeps them out of the
    // set-up.
    EXPECT_EQ(ReadRaceSetup(store, "Monaco").challenge.id, "") << "a single race reports no laps";
    store.SetInt(prefkeys::kTipoCarrera, 6);
    const ChallengeEntry c = ReadRaceSetup(store, "Monaco").challenge;
    EXPECT_EQ(c.id, "Winter Cup");
    EXPECT_EQ(c.track, "MonacoGP");
    EXPECT_EQ(c.username, "Ana");
    EXPECT_EQ(c.userNumber, "4821");
    EXPECT_EQ(c.bestTime, 65.5f);

    // This replaces the number 6 with the text "6". The text is not converted: the key counts as
    // absent, the type falls back to 1, and one line names the key and what it holds.
    store.SetString(prefkeys::kTipoCarrera, "6");
    LogCapture log;
    EXPECT_EQ(ReadRaceSetup(store, "Monaco").type, 1);
    // An assertion, since the next line indexes the first entry.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("TipoCarrera holds a string"), std::string::npos) << log.lines()[0];
}

// Compares races by what they drew at random. Equal lists mean the same opponents in the same
// order, with the same patience and liveries.
class RaceSeed : public testing::GameContext {
protected:
    /// What the race drew from the random source: the opponents' patience when stuck and their
    /// liveries.
    static std::vector<float> Draws(testing::GameWorld& w) {
        // Every call builds the scene anew, so calling this twice on one world gives that run's
        // first and second races.
        w.Load("TestCircuit", 1);
        std::vector<float> out;
        for (GameObject* o : w.rt.scenes().active().FindSystem<RaceParts>()->opponents) {
            out.push_back(o->GetComponent<CarEngine>()->stuckLimit());
            out.push_back(static_cast<float>(o->GetComponent<LiveryRenderer>()->livery));
        }
        return out;
    }
    // Reads the race now loaded in the fixture's own world, so it needs a call to `Draws(*this)`
    // first. It says nothing about another world's race.
    uint64_t Seed() { return rt.scenes().active().FindSystem<RaceParts>()->setup.seed; }
};

TEST_F(RaceSeed, ARaceIsItsSetUpWhateverRanBeforeIt) {
    // This has to be the first race the fixture loads, because only that one takes the run's seed
    // unchanged.
    const std::vector<float> alone = Draws(*this);
    EXPECT_EQ(Seed(), rt.config().seed) << "the first race has the run's own seed";

    {
        testing::GameWorld other;  // another run, whose menus drew numbers before its race
        // These draws move the other run's shared source 37 numbers on. If the race took its
        // numbers from there, its opponents would differ from those of `alone`.
        for (int i = 0; i < 37; ++i) other.rt.random().NextU32();
        EXPECT_EQ(Draws(other), alone);
    }

    // The next race of this run has a seed of its own, and draws anew.
    const std::vector<float> again = Draws(*this);
    EXPECT_NE(Seed(), rt.config().seed);
    // The scene and the stored keys are the same as the first time, so the new seed is what sets
    // the two fields of opponents apart.
    EXPECT_NE(again, alone);
}

}  // namespace
}  // namespace torvex
