// Circuit selection: browsing, laps and difficulty, and what starting the race stores.

#include <gtest/gtest.h>

#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "frontend/menu_context.h"
#include "frontend/select_circuit.h"

namespace torvex {
namespace {

// Opens the screen without walking through the menus. It takes its starting choices from the
// store, so tests write those before calling Open().
class CircuitSelection : public testing::MenuContext {
protected:
    SelectCircuit& Open(int raceType = 1) {
        // Stored before the scene loads, because the screen opens differently for a race (1) and a
        // time trial (2).
        prefs.SetInt(prefkeys::kTipoCarrera, raceType);
        ui.Start();
        rt.scenes().LoadSceneNow("SelectCircuit");
        Frames(1);
        return Screen<SelectCircuit>();
    }
    // lapsIndex is a place in kLaps and not a number of laps: index 2 stands for 5 laps.
    static int Laps(const SelectCircuit& s) { return SelectCircuit::kLaps[static_cast<size_t>(s.lapsIndex())]; }
};

TEST_F(CircuitSelection, AFreshStoreOpensOnCircuitOneThreeLapsEasy) {
    SelectCircuit& s = Open();
    EXPECT_EQ(s.shownCircuit(), 1);
    EXPECT_EQ(Laps(s), 3);
    EXPECT_EQ(s.difficulty(), 1);
    EXPECT_EQ(s.circuitImage->sprite.name, "australia");
    EXPECT_EQ(s.background->sprite.name, "australiaB");
    EXPECT_EQ(s.lapsImage->sprite.name, "lap3");
    EXPECT_EQ(s.difficultyImage->sprite.name, "diffEasy");
    // The models count from 0 and the circuits from 1, so circuit 1 is model 0, and no other model
    // may be active.
    for (size_t k = 0; k < s.circuits3D.size(); ++k) EXPECT_EQ(s.circuits3D[k]->activeSelf(), k == 0) << k;
}

// From 3 laps, five presses up pass 10 and wrap to 1, ending on 5. Five down from there wrap from
// 1 to 10 and end on 3. The endless 999 is skipped both ways.
TEST_F(CircuitSelection, LapsCycleWithoutEverOfferingEndlessAndDifficultyGoesRound) {
    SelectCircuit& s = Open();
    std::vector<int> up, down, diff;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(ui.Press("AscLaps"));
        up.push_back(Laps(s));
    }
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(ui.Press("DescLaps"));
        down.push_back(Laps(s));
    }
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ui.Press("ChangeDiff"));
        diff.push_back(s.difficulty());
    }
    EXPECT_EQ(up, (std::vector<int>{5, 10, 1, 3, 5}));
    EXPECT_EQ(down, (std::vector<int>{3, 1, 10, 5, 3}));
    EXPECT_EQ(diff, (std::vector<int>{2, 3, 1, 2}));
    EXPECT_EQ(s.lapsImage->sprite.name, "lap3");
    EXPECT_EQ(s.difficultyImage->sprite.name, "diffMedium");
}

// One step back from circuit 1 wraps to 29, and two steps forward pass 1 again and stop on 2.
TEST_F(CircuitSelection, BrowsingGoesRoundTheTwentyNineAndStartingStoresTheChoices) {
    SelectCircuit& s = Open();
    ASSERT_TRUE(ui.Press("BackCircuit"));
    EXPECT_EQ(s.shownCircuit(), 29);
    EXPECT_EQ(s.circuitImage->sprite.name, "Miami");
    EXPECT_TRUE(s.circuits3D[28]->activeSelf());
    ASSERT_TRUE(ui.Press("NextCircuit"));
    ASSERT_TRUE(ui.Press("NextCircuit"));
    EXPECT_EQ(s.shownCircuit(), 2);
    ASSERT_TRUE(ui.Press("AscLaps"));  // 5
    ASSERT_TRUE(ui.Press("ChangeDiff"));  // medium
    ASSERT_TRUE(ui.Press("Next"));
    EXPECT_EQ(rt.scenes().activeName(), "Barhein");
    EXPECT_EQ(prefs.GetInt(prefkeys::kCircuit), 2);
    EXPECT_EQ(prefs.GetInt(prefkeys::kLaps), 5);
    // kLaps stores the count, 5, and kLapsInt its index, 2. The screen reads the index when it
    // opens again.
    EXPECT_EQ(prefs.GetInt(prefkeys::kLapsInt), 2);
    EXPECT_EQ(prefs.GetInt(prefkeys::kDifficulty), 2);
}

TEST_F(CircuitSelection, ATimeTrialShowsEachCircuitsBestLapAndARaceShowsNone) {
    // 78.502 seconds is one minute and 18.502 seconds, shown as 1:18.502.
    prefs.SetFloat(prefkeys::TimeTrialBestKey(CircuitCatalogue::BySelection(1)->scene), 78.502f);
    prefs.SetFloat(prefkeys::TimeTrialBestKey(CircuitCatalogue::BySelection(3)->scene), -4.0f);  // no lap
    SelectCircuit& s = Open(2);
    std::vector<std::string> shown{s.bestTime->text};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ui.Press("NextCircuit"));
        shown.push_back(s.bestTime->text);
    }
    // Circuit 2 has no stored time and circuit 3 a negative one, and both must read as no lap.
    EXPECT_EQ(shown, (std::vector<std::string>{"Best lap 1:18.502", "No lap yet", "No lap yet"}));
    // The store still holds circuit 1's best lap, so the empty text comes from the race type
    // alone.
    EXPECT_EQ(Open(1).bestTime->text, "");
}

TEST_F(CircuitSelection, BackStoresNothing) {
    Open();
    ASSERT_TRUE(ui.Press("NextCircuit"));
    ASSERT_TRUE(ui.Press("Back"));
    EXPECT_EQ(rt.scenes().activeName(), "SelectCar");
    // Asks whether the key exists, since reading it as a number could not tell a missing key from
    // a stored 0.
    EXPECT_FALSE(prefs.HasKey(prefkeys::kCircuit));
}

// Values out of range wrap the way the buttons do: difficulty 4 becomes 1 and 0 becomes 3.
TEST_F(CircuitSelection, StoredChoicesComeBackAsTheyWereLeftOrInRange) {
    struct Case {
        int raceType, lapsInt, difficulty;
        int laps, shownDifficulty;  // as the screen opens
    } cases[] = {
        {1, 2, 3, 5, 3},
        {1, 4, 2, 1, 2},   // endless, from a time trial, back in a race: one lap
        {1, 0, 4, 1, 1},   // above hard: easy
        {1, 3, 0, 10, 3},  // below easy: hard
        {2, 1, 2, 999, 2},  // a time trial always runs endless
    };
    for (const auto& c : cases) {
        prefs.DeleteAll();
        prefs.SetInt(prefkeys::kLapsInt, c.lapsInt);
        prefs.SetInt(prefkeys::kDifficulty, c.difficulty);
        SelectCircuit& s = Open(c.raceType);
        EXPECT_EQ(Laps(s), c.laps) << c.lapsInt;
        EXPECT_EQ(s.difficulty(), c.shownDifficulty) << c.difficulty;
        // Laps are fixed in a time trial, so their picture and the button that raises them are
        // hidden.
        EXPECT_EQ(s.lapsImage->visible(), c.raceType == 1);
        EXPECT_EQ(s.buttonAsc->activeSelf(), c.raceType == 1);
    }
}

}  // namespace
}  // namespace torvex
