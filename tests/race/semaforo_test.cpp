/*
 * Checks the start lights by running whole frames at 60 to the second and counting lit lamps. Load
 * builds a fresh gantry with eight child lamps, so one test can go through several race types. The
 * fixture's pointers belong to the latest scene loaded.
 */
#include <gtest/gtest.h>

#include "race/semaforo.h"
#include "support/game_context.h"

namespace torvex {
namespace {

class SemaforoTest : public testing::GameContext {
protected:
    Semaforo* gantry = nullptr;
    std::vector<Light*> lamps;

    void Load(int raceType) {
        rt.scenes().Register("grid", [this, raceType](Scene& s) {
            auto& g = s.CreateObject("Semaforo");
            gantry = &g.AddComponent<Semaforo>();
            gantry->setup.type = raceType;
            // The builder runs again on every Load; without this, Lit would also go through the
            // previous scene's lamps.
            lamps.clear();
            Light** slots[] = {&gantry->luz1, &gantry->luz2, &gantry->luz3, &gantry->luz4,
                               &gantry->luz5, &gantry->luz6, &gantry->luz7, &gantry->luz8};
            for (int i = 0; i < 8; ++i) {
                auto& lamp = s.CreateObject("Luz" + std::to_string(i + 1), &g.transform());
                *slots[i] = &lamp.AddComponent<Light>();
                lamps.push_back(*slots[i]);
            }
        });
        rt.scenes().LoadSceneNow("grid");
    }
    int Lit() const {
        int n = 0;
        for (Light* l : lamps) n += l->lit();
        return n;
    }
};

TEST_F(SemaforoTest, RaceLightsGoOutTogetherOnTheFirstFramePastThreeSeconds) {
    Load(1);
    rt.RunFrames(180);  // 3.000 s (to float rounding): not yet strictly past
    int litAt180 = Lit();
    rt.RunFrames(1);
    // Summed frame times may land on either side of 3 s, so both outcomes pass, but a partly lit
    // gantry does not.
    EXPECT_TRUE(litAt180 == 8 || litAt180 == 0);
    EXPECT_EQ(Lit(), 0);
    Load(1);
    rt.RunFrames(179);
    EXPECT_EQ(Lit(), 8);
}

TEST_F(SemaforoTest, ByRaceType) {
    struct Case {
        int raceType;
        int litAfterOneFrame;
    } cases[] = {
        {1, 8}, {3, 8}, {5, 8},
        {6, 8},  // a challenge waits its three seconds like a race
        {2, 0}, {4, 0},  // time trials start at once
    };
    for (const auto& c : cases) {
        Load(c.raceType);
        rt.RunFrames(1);
        EXPECT_EQ(Lit(), c.litAfterOneFrame) << c.raceType;
    }
}

TEST_F(SemaforoTest, PauseHoldsTheCountAndRestartHoldsAgain) {
    Load(1);
    rt.RunFrames(60);
    rt.time().timeScale = 0;
    // Ten seconds of frames at time scale 0 must add nothing: 60 + 150 running frames make 3.5 s.
    rt.RunFrames(600);
    EXPECT_EQ(Lit(), 8);
    rt.time().timeScale = 1;
    rt.RunFrames(150);
    EXPECT_EQ(Lit(), 0);
    EXPECT_FALSE(gantry->GetRace());

    gantry->RestartSemaforo();
    EXPECT_EQ(Lit(), 8);
    rt.RunFrames(170);
    EXPECT_EQ(Lit(), 8);
    EXPECT_FALSE(gantry->GetRace());
    rt.RunFrames(20);
    EXPECT_EQ(Lit(), 0);
    // GetRace stayed false after the first countdown; it turns true only once the restarted one
    // runs out, between 170 and 190 frames.
    EXPECT_TRUE(gantry->GetRace());
}

}  // namespace
}  // namespace torvex
