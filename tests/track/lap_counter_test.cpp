/*
 * Drives a LapCounter by hand with gate names and clock steps, with no track or physics. The first
 * test feeds gate sequences and checks the lap count and last gate; the second checks the clocks
 * and stamps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "track/lap_counter.h"

namespace torvex {
namespace {

// A crossing uses up the S2 pass: S2, Finish, Finish gives one lap, so the next lap needs S2
// again.
TEST(LapCounter, ALapIsTheFinishLineAfterS2) {
    struct Case {
        const char* why;
        std::vector<std::string> gates;
        int laps, check;
    } cases[] = {
        {"the start's crossing counts no lap", {"Finish"}, 0, 0},
        {"a whole lap", {"Finish", "S1", "S2", "Finish"}, 1, 0},
        {"S1 is not needed", {"S2", "Finish"}, 1, 0},
        {"S1 alone is not enough", {"S1", "Finish"}, 0, 0},
        {"the line twice counts once", {"S2", "Finish", "Finish"}, 1, 0},
        {"other volumes change nothing", {"S2", "PIT-IN", "DRS-IN", "Finish", "PIT-OUT"}, 1, 0},
        {"the last gate is the one passed last", {"S2", "S1"}, 0, 1},
        {"two laps", {"S1", "S2", "Finish", "S1", "S2", "Finish", "S1"}, 2, 1},
    };
    for (const auto& c : cases) {
        // A new counter for each row, since laps and the S2 pass would carry over.
        LapCounter counter;
        for (const std::string& g : c.gates) counter.Enter(g);
        EXPECT_EQ(counter.laps(), c.laps) << c.why;
        EXPECT_EQ(counter.check(), c.check) << c.why;
    }
}

TEST(LapCounter, EachGateStampsBothClocksAndTheLineRestartsTheLapClock) {
    LapCounter counter;
    // Every step is a multiple of 0.5, which floats hold and add exactly, so EXPECT_EQ is enough.
    counter.Advance(2.0f);
    EXPECT_TRUE(counter.Enter("Finish").finishLine);
    EXPECT_EQ(counter.raceStamp(), 2.0f);
    EXPECT_EQ(counter.lapStamp(), 0.0f);
    counter.Advance(20.0f);
    counter.Enter("S1");
    EXPECT_EQ(counter.raceStamp(), 22.0f);
    EXPECT_EQ(counter.lapStamp(), 20.0f);
    counter.Advance(25.0f);
    counter.Enter("S2");
    counter.Advance(15.5f);
    const LapCounter::Pass pass = counter.Enter("Finish");
    EXPECT_TRUE(pass.lapDone);
    // 20 + 25 + 15.5; the pass must carry this time because the same crossing zeroes the counter's
    // lap clock.
    EXPECT_EQ(pass.lapClock, 60.5f) << "the lap, from line to line";
    EXPECT_EQ(counter.lapClock(), 0.0f);
    EXPECT_EQ(counter.lapStamp(), 0.0f);
    EXPECT_EQ(counter.raceStamp(), 62.5f);
    EXPECT_EQ(counter.raceClock(), 62.5f);
    // Moves the race clock to 63.5, so a stamp wrongly taken at DRS-IN would differ from 62.5.
    counter.Advance(1.0f);
    EXPECT_FALSE(counter.Enter("DRS-IN").finishLine);
    EXPECT_EQ(counter.raceStamp(), 62.5f) << "only the three gates stamp";
}

}  // namespace
}  // namespace torvex
