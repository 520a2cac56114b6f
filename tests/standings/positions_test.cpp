// The positions controller, finish screen and liveries on the test circuit.

#include <algorithm>
#include <cctype>
#include <set>

#include "ai/car_engine.h"
#include "ai/skin_cars.h"
#include "core/prefs_keys.h"
#include "support/circuit_context.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/log.h"
#include "platform/render/livery.h"
#include "platform/ui/widgets.h"
#include "platform/physics/collider.h"
#include "race/finish_race.h"
#include "standings/positions_controller.h"
#include "standings/race_rules.h"

namespace torvex {
namespace {

class Positions : public testing::CircuitContext {
protected:
    PositionsController& Controller() { return *Object("GameController").GetComponent<PositionsController>(); }
    FinishRace& Finish() { return *Object("GameController").GetComponent<FinishRace>(); }
    GameObject& Opponent(int i) { return *rt.scenes().active().FindIncludingInactive("CarIA" + std::to_string(i)); }
    Vector3 Slot(int i) { return Object("Grid" + std::to_string(i)).transform().position(); }
    void CompleteLaps(int n) {
        for (int i = 0; i < n; ++i) {
            Enter("S2");
            Enter("Finish");
        }
    }
    /// Opponent `i` (1..4) completes `n` laps, as its collider would report the gates.
    void OpponentLaps(int i, int n) {
        auto* ai = Opponent(i).GetComponent<CarEngine>();
        for (int k = 0; k < n; ++k) {
            ai->OnTriggerEnter(*Object("S2").GetComponent<Collider>());
            ai->OnTriggerEnter(*Object("Finish").GetComponent<Collider>());
        }
    }
    static bool At(const GameObject& car, const Vector3& slot) {
        Vector3 p = car.transform().position();
        return std::abs(p.x - slot.x) < 0.5f && std::abs(p.z - slot.z) < 0.5f;
    }
};

TEST_F(Positions, SetUpByRaceType) {
    struct Case {
        int raceType;
        bool opponents, player;
        const char* lapsText;
    } cases[] = {
        {1, true, true, "LAPS: 0 / 5"},
        {2, false, true, "LAPS: 0 / -"},
        {4, false, true, "LAPS: 0 / -"},
        {6, false, true, "LAPS: 0 / -"},
        {5, false, false, "LAPS: 0 / -"},
        {3, true, true, "LAPS: 0 / 3"},  // a championship race is 3 laps whatever is stored
    };
    for (const auto& c : cases) {
        Load(c.raceType, 5);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(Opponent(i).activeSelf(), c.opponents) << c.raceType;
        EXPECT_EQ(rt.scenes().active().FindIncludingInactive("Torvex2018")->activeSelf(), c.player) << c.raceType;
        EXPECT_EQ(Controller().textLaps->text, c.lapsText) << c.raceType;
    }
}

TEST_F(Positions, ARaceGridPutsTheOpponentsInFrontAndThePlayerAtTheBack) {
    Load(1);
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(At(Opponent(i), Slot(i - 1))) << i;
    EXPECT_TRUE(At(car->gameObject(), Slot(4)));
}

TEST_F(Positions, ChampionshipGridFromThePoints) {
    struct Case {
        int points[5];  // You, Tiko, Rovan, Bexo, Quen
        std::vector<std::string> grid;
    } cases[] = {
        {{10, 20, 30, 40, 50}, {"Quen", "Bexo", "Rovan", "Tiko", "You"}},
        {{0, 0, 0, 0, 0}, {"You", "Tiko", "Rovan", "Bexo", "Quen"}},
    };
    for (const auto& c : cases) {
        RaceSetup round;
        round.type = RaceType::Championship;
        round.laps = kChampionshipLaps;
        std::copy(std::begin(c.points), std::end(c.points), round.standings.begin());
        Load(round);
        std::vector<std::string> names;
        for (const Cars& entry : Controller().championshipGrid()) names.push_back(entry.driver);
        EXPECT_EQ(names, c.grid);
        // The leader's car starts from slot 0; "You" drives the player's car.
        const Cars& leader = Controller().championshipGrid().front();
        EXPECT_TRUE(At(*leader.car, Slot(0))) << leader.driver;
        const Cars& last = Controller().championshipGrid().back();
        EXPECT_TRUE(At(*last.car, Slot(4))) << last.driver;
        // Championship opponents wear their own liveries, opponent k the k-th.
        auto* pc = &Controller();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pc->carsIARender[static_cast<size_t>(k)]->GetComponent<LiveryRenderer>()->livery,
                      pc->carsIAMaterial[static_cast<size_t>(k)]);
    }
}

TEST_F(Positions, TheLastLapStopsEveryCarOnce) {
    Load(1, 2);
    Frames(200);  // past the start lights
    LogCapture log;
    CompleteLaps(1);
    Frames(1);
    EXPECT_TRUE(car->enabled);
    CompleteLaps(1);
    Frames(1);
    EXPECT_FALSE(car->enabled);
    EXPECT_EQ(car->GetComponent<AudioSource>()->volume, 0);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(Opponent(i).GetComponent<CarEngine>()->enabled) << i;
        EXPECT_EQ(Opponent(i).GetComponent<AudioSource>()->volume, 0) << i;
    }
    Frames(5);
    int llegada = 0;
    for (const auto& line : log.lines()) llegada += line == "Llegada";
    EXPECT_EQ(llegada, 1);
}

TEST_F(Positions, TheFinishScreenShowsOnTheFirstFramePastHalfASecondAndFreezes) {
    prefs.SetInt(prefkeys::kCoins, 40);
    Load(1, 1);
    CompleteLaps(1);
    // 0.5 s is 30 frames of 1/60 s; the float sum reaches it on frame 30 or 31, never before.
    Frames(29);
    EXPECT_FALSE(Finish().shown());
    EXPECT_FALSE(Finish().finishMenu->activeSelf());
    Frames(2);
    ASSERT_TRUE(Finish().shown());
    EXPECT_TRUE(Finish().finishMenu->activeSelf());
    EXPECT_FALSE(Finish().finishMenuChamp->activeSelf());
    EXPECT_EQ(rt.time().timeScale, 0);
    EXPECT_FALSE(car->GetComponent<AudioSource>()->enabled);
    // No opponent finished a lap: first on sector time, 100 coins, paid once.
    EXPECT_EQ(Finish().textPositionRace->text, "#1\n\n100");
    rt.time().timeScale = 1;  // a resume from the pause menu doesn't start it again
    Frames(10);
    EXPECT_EQ(rt.time().timeScale, 0);
    EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 140);
}

TEST_F(Positions, TheFinishMenusButtonsRaceAgainOrScoreTheChampionshipRace) {
    Load(1, 1);
    CompleteLaps(1);
    Frames(31);
    ASSERT_TRUE(Finish().shown());
    rt.scenes().active().CreateObject("OldRace");
    auto* again = Object("FinishMenu").transform().Find("Restart")->gameObject().GetComponent<Button>();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->visible());
    again->Click();
    Frames(2);  // loaded at the end of the first, started in the second
    EXPECT_EQ(rt.scenes().Find("OldRace"), nullptr) << "the race is loaded afresh";
    EXPECT_EQ(rt.scenes().active().name(), "TestCircuit");
    EXPECT_FALSE(Finish().shown());
    EXPECT_EQ(rt.time().timeScale, 1);

    prefs.SetInt(prefkeys::kFecha, 2);
    Load(3);
    CompleteLaps(3);
    Frames(31);
    ASSERT_TRUE(Finish().shown());
    auto* next = Object("FinishMenuChamp").transform().Find("NextRace")->gameObject().GetComponent<Button>();
    ASSERT_NE(next, nullptr);
    next->Click();
    EXPECT_EQ(prefs.GetInt(prefkeys::kFecha), 3) << "the race is scored on the way to the championship";
    const int points = prefs.GetInt(prefkeys::kPointsDriver);
    EXPECT_GT(points, 0);
    // The player presses again and again before the championship screen loads.
    // Past bug: every press scored the round once more.
    next->Click();
    next->Click();
    EXPECT_EQ(prefs.GetInt(prefkeys::kFecha), 3) << "a round is scored once";
    EXPECT_EQ(prefs.GetInt(prefkeys::kPointsDriver), points);
    // The frame loads the championship screen, and the race with its button is gone: a press
    // from here on would be on a destroyed button.
    Frames(1);
    EXPECT_EQ(rt.scenes().activeName(), "Championship");
    EXPECT_EQ(prefs.GetInt(prefkeys::kFecha), 3);
    EXPECT_EQ(prefs.GetInt(prefkeys::kPointsDriver), points);
}

TEST_F(Positions, AChampionshipRaceIsOverAfterItsThreeLapsWhateverLapsHolds) {
    // Past bug: the cars stopped after three laps while the finish screen waited for the
    // stored "Laps", so with 5 stored it never came.
    Load(3, 5);
    CompleteLaps(3);
    Frames(31);
    EXPECT_FALSE(car->enabled);
    EXPECT_TRUE(Finish().shown());
    EXPECT_TRUE(Finish().finishMenuChamp->activeSelf());
}

TEST_F(Positions, TheRaceDisplayHasOneLapCounterAndItIsLive) {
    Load(1, 3);
    std::vector<const Text*> counters;
    for (const Text* t : Object("Canvas").GetComponentsInChildren<Text>()) {
        if (!t->visible()) continue;  // the finish menu's results table waits hidden
        std::string lower = t->text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.find("laps") != std::string::npos) counters.push_back(t);
    }
    ASSERT_EQ(counters.size(), 1u) << "one counter on screen";
    EXPECT_EQ(counters[0]->text, "LAPS: 0 / 3");
    CompleteLaps(1);
    EXPECT_EQ(counters[0]->text, "Laps: 1/ 3");
    CompleteLaps(1);
    EXPECT_EQ(counters[0]->text, "Laps: 2/ 3");
}

TEST_F(Positions, ThePlaceShownAndPaidIsTheOrderOverTheLine) {
    // Past bug: an opponent that had finished and passed "S1" again was not counted, so a
    // player behind all four was shown and paid as 1st to 4th.
    struct Case {
        int before;  // opponents over the line first, CarIA1 first
        int place, coins;
    } cases[] = {{0, 1, 100}, {1, 2, 50}, {2, 3, 25}, {3, 4, 0}, {4, 5, 0}};
    for (const auto& c : cases) {
        prefs.SetInt(prefkeys::kCoins, 1000);
        Load(1, 1);
        for (int i = 1; i <= c.before; ++i) {
            OpponentLaps(i, 1);
            Frames(1);
            // On into its next lap, past the first sector gate.
            Opponent(i).GetComponent<CarEngine>()->OnTriggerEnter(*Object("S1").GetComponent<Collider>());
        }
        CompleteLaps(1);
        Frames(31);
        ASSERT_TRUE(Finish().shown()) << c.before;
        const RaceResult* result = Controller().result();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->player().place, c.place) << c.before;
        EXPECT_EQ(car->getPosition(), c.place);
        EXPECT_EQ(Finish().textPositionRace->text, "#" + std::to_string(c.place) + "\n\n" + std::to_string(c.coins));
        EXPECT_EQ(Controller().textPosition->text, "Position: " + std::to_string(c.place) + "/ 5");
        EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 1000 + c.coins) << c.before;
        // The table in the same order: the earlier finishers in turn, then the player.
        for (int row = 0; row < c.before; ++row) {
            EXPECT_EQ(Finish().results[static_cast<size_t>(row)].driver->text, kChampionshipDrivers[static_cast<size_t>(row) + 1]);
            EXPECT_EQ(Opponent(row + 1).GetComponent<CarEngine>()->GetPosition(), row + 1);
        }
        EXPECT_EQ(Finish().results[static_cast<size_t>(c.place) - 1].driver->text, "You");
        Controller().CalculateCoins();  // again: paid once
        Frames(5);
        EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 1000 + c.coins) << c.before;
    }
}

TEST_F(Positions, TheResultTimesTheFinishersAndLeavesTheOthersUntimed) {
    Load(1, 2);
    Frames(120);
    OpponentLaps(2, 2);  // over the line 2 s after the start
    Frames(60);
    CompleteLaps(2);     // 1 s later
    OpponentLaps(3, 1);
    Frames(1);
    const RaceResult* result = Controller().result();
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->cars.size(), 5u);
    EXPECT_EQ(result->cars[0].driver, "Rovan");
    EXPECT_EQ(result->cars[1].driver, "You");
    EXPECT_EQ(result->cars[2].driver, "Bexo") << "a lap done beats none";
    const CarResult& rovan = result->cars[0];
    const CarResult& me = result->cars[1];
    ASSERT_TRUE(rovan.raceTime && me.raceTime);
    EXPECT_NEAR(*me.raceTime - *rovan.raceTime, 1.0f, 1e-3f);
    EXPECT_NEAR(*me.raceTime, car->raceClock(), 0.02f) << "the time since the scene started";
    EXPECT_FALSE(result->cars[2].raceTime);
    EXPECT_EQ(result->cars[2].laps, 1);
    for (const CarResult& e : result->cars) EXPECT_EQ(e.points, 0) << "a single race scores no points";
}

TEST_F(Positions, NoCoinsBeforeTheRaceIsOverAndTheRewardOnceItIs) {
    Load(1, 3);
    CompleteLaps(1);
    Controller().CalculateCoins();
    EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 0);
    EXPECT_EQ(Controller().result(), nullptr);
    Controller().CalculatePositionChampion();
    EXPECT_FALSE(Controller().championshipScored()) << "a round not over is not scored";
    CompleteLaps(2);
    Frames(1);
    EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 100);
}

TEST_F(Positions, ChampionshipPointsAddToTheStartOfRaceTotalsAndFechaAdvancesByOne) {
    prefs.SetInt(prefkeys::kFecha, 7);
    prefs.SetInt(prefkeys::kCoins, 5);
    RaceSetup round;
    round.type = RaceType::Championship;
    round.laps = kChampionshipLaps;
    round.standings = {30, 10, 20, 30, 40};
    Load(round);
    prefs.SetInt(prefkeys::kPointsDriver, 999);  // what is stored meanwhile doesn't count
    // Tiko and Rovan over the line first, then the player; Quen a lap behind, Bexo two.
    OpponentLaps(1, 3);
    Frames(1);
    OpponentLaps(2, 3);
    OpponentLaps(4, 2);
    OpponentLaps(3, 1);
    Frames(1);
    CompleteLaps(3);
    Frames(31);
    ASSERT_TRUE(Finish().shown());
    EXPECT_EQ(Finish().textPositionChamp->text, "#3");
    Controller().CalculatePositionChampion();
    EXPECT_EQ(prefs.GetInt(prefkeys::kPointsDriver), 30 + 18);
    EXPECT_EQ(prefs.GetInt(prefkeys::PointsIAKey(1)), 10 + 25);
    EXPECT_EQ(prefs.GetInt(prefkeys::PointsIAKey(2)), 20 + 20);
    EXPECT_EQ(prefs.GetInt(prefkeys::PointsIAKey(3)), 30 + 10);
    EXPECT_EQ(prefs.GetInt(prefkeys::PointsIAKey(4)), 40 + 15);
    EXPECT_EQ(prefs.GetInt(prefkeys::kFecha), 8);
    EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), 5) << "a championship race pays no coins";
}

TEST_F(Positions, NothingEndsATimeTrial) {
    Load(2, 3);
    CompleteLaps(5);
    Frames(60);
    EXPECT_FALSE(Finish().shown());
    EXPECT_EQ(rt.time().timeScale, 1);
    EXPECT_TRUE(car->enabled);
}

TEST_F(Positions, SingleRaceOpponentsWearFourDifferentLiveriesFromTheirBand) {
    RaceSetup race;
    race.livery = 7;
    for (int seed = 1; seed <= 20; ++seed) {
        race.seed = static_cast<uint64_t>(seed);
        rt.random().Seed(race.seed);  // what the scene's builder does with it
        Load(race);
        EXPECT_EQ(car->GetComponent<LiveryRenderer>()->livery, 6);
        std::set<int> worn;
        for (int i = 1; i <= 4; ++i) {
            int l = Opponent(i).GetComponent<LiveryRenderer>()->livery;
            EXPECT_GE(l, 33);
            EXPECT_LE(l, 41);
            worn.insert(l);
        }
        EXPECT_EQ(worn.size(), 4u) << "seed " << seed;
    }
}

}  // namespace
}  // namespace torvex
