// Laps, sectors and lap times of the player's car.

#include "support/circuit_context.h"
#include "platform/engine/log.h"
#include "race/lap_time_text.h"
#include "scripted_driver.h"

namespace torvex {
namespace {

class LapTiming : public testing::CircuitContext {};

TEST_F(LapTiming, GatesCountLapsOnlyAfterS2) {
    struct Case {
        std::vector<const char*> gates;
        int laps;
        int check;
        const char* why;
    } cases[] = {
        {{"Finish"}, 0, 0, "the first crossing at the start counts no lap"},
        {{"Finish", "S1", "S2", "Finish"}, 1, 0, "a whole lap"},
        {{"Finish", "S2", "Finish"}, 1, 0, "S1 is not needed"},
        {{"Finish", "S1", "Finish"}, 0, 0, "S2 is"},
        {{"Finish", "S1", "S2", "Finish", "Finish"}, 1, 0, "Finish twice in a row counts once"},
        {{"S2", "S1"}, 0, 1, "the last gate is what counts"},
        {{"S1", "S2", "Finish", "S1", "S2", "Finish", "S2", "Finish"}, 3, 0, "three laps"},
    };
    for (const auto& c : cases) {
        Load(1, 5);
        for (const char* g : c.gates) Enter(g);
        EXPECT_EQ(car->GetLaps(), c.laps) << c.why;
        EXPECT_EQ(car->GetCheck(), c.check) << c.why;
    }
}

TEST_F(LapTiming, EachGateStampsTheRaceClock) {
    Load(2);
    Frames(30);
    Enter("S1");
    EXPECT_EQ(car->GetTotalTime(), car->raceClock());
    float atS1 = car->GetTotalTime();
    Frames(30);
    EXPECT_EQ(car->GetTotalTime(), atS1);
    Enter("S2");
    EXPECT_GT(car->GetTotalTime(), atS1);
    Enter("Finish");
    EXPECT_EQ(car->GetTotalTime(), car->raceClock());
}

TEST_F(LapTiming, LapCounterReadsLapsOfTheRace) {
    struct Case {
        int raceType;
        int storedLaps;
        const char* afterThree;
    } cases[] = {
        {1, 5, "Laps: 3/ 5"},
        {3, 3, "Laps: 3/ 3"},
        {2, 3, "Laps: 3/ 999"},  // time trials never end by laps
        {4, 3, "Laps: 3/ 999"},
    };
    for (const auto& c : cases) {
        Load(c.raceType, c.storedLaps);
        for (int lap = 0; lap < 3; ++lap) {
            Enter("S2");
            Enter("Finish");
        }
        EXPECT_EQ(car->laps->text, c.afterThree);
    }
}

TEST_F(LapTiming, BestAndLastLapTextsAndTheThreeLineDisplay) {
    Load(2);
    Frames(1);
    EXPECT_EQ(car->time->text, "");  // the display starts at the first crossing
    Enter("Finish");
    // One long frame: the lap timer adds the whole frame time.
    rt.Frame(65.5f);
    Enter("S2");
    Enter("Finish");
    EXPECT_EQ(car->lastLapText(), "1:5.500");
    EXPECT_EQ(car->bestLapText(), "1:5.500");

    rt.Frame(59.9996f);  // just under a minute
    Enter("S2");
    Enter("Finish");
    EXPECT_EQ(car->lastLapText(), "0:60.000");
    EXPECT_EQ(car->bestLapText(), "0:60.000");

    rt.Frame(70.25f);  // slower: the best stays
    Enter("S2");
    Enter("Finish");
    EXPECT_EQ(car->lastLapText(), "1:10.250");
    EXPECT_EQ(car->bestLapText(), "0:60.000");

    rt.Frame(2.5f);
    EXPECT_EQ(car->time->text, "Time: 0:2.500\nBest: 0:60.000\nLast: 1:10.250");
}

TEST_F(LapTiming, FinishLineLogsTheNodeSpeedsOfTheLap) {
    Load(2);
    LogCapture log;
    Enter("Finish");
    EXPECT_TRUE(log.Contains("Finish Line"));
}

TEST_F(LapTiming, AScriptedLapRoundTheCircuitCountsAndTimesOneLap) {
    Load(2);
    auto& driver = rt.scenes().active().CreateObject("Driver").AddComponent<testing::ScriptedDriver>();
    driver.car = car;
    LogCapture log;
    // Grid to the line, a whole lap, and a little more.
    for (int i = 0; i < 60 * 90 && car->GetLaps() < 1; ++i) Frames(1);
    ASSERT_EQ(car->GetLaps(), 1) << "node " << car->GetCurrentNode();
    EXPECT_TRUE(log.Contains("Nodo: 0 Velocidad: "));
    // 651 m at up to 19 m/s: over half a minute, well under a minute and a half.
    float lap = car->bestLap();
    EXPECT_GT(lap, 30);
    EXPECT_LT(lap, 90);
    EXPECT_EQ(car->bestLapText(), LapTimeText(lap));
    EXPECT_EQ(car->GetCheck(), 0);
}

}  // namespace
}  // namespace torvex
