// What the window's command line brings to every scene it loads: the bot in the player's seat,
// the camera for this run, and a new race each launch.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "apps/game/game_app.h"
#include "bot/driving_bot.h"
#include "core/prefs_keys.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "scenes/race_kit.h"
#include "support/game_context.h"

namespace torvex::game {
namespace {

class RunChoices : public testing::GameContext {
protected:
    const RaceParts& Race() { return *rt.scenes().active().FindSystem<RaceParts>(); }
    int CountBots() {
        int n = 0;
        for (const auto& g : rt.scenes().active().objects()) n += g->GetComponent<DrivingBot>() != nullptr;
        return n;
    }
};

TEST_F(RunChoices, TheBotDrivesEveryRaceTheRunLoadsNotOnlyTheFirst) {
    prefs.SetInt(prefkeys::kTipoCarrera, 1);
    prefs.SetInt(prefkeys::kLaps, 1);
    GameOptions options;
    options.bot = true;
    AddRunChoices(rt, options);
    Load("TestCircuit", 1);
    EXPECT_EQ(CountBots(), 1);
    for (int i = 0; i < 60 * 120 && !Race().finish->shown(); ++i) Frames(1);
    ASSERT_TRUE(Race().finish->shown()) << "the bot drove the first race to its end";

    // Past bug: after "Race again" the car sat on the grid, nobody at its wheel.
    Race().finish->Restart();
    Frames(1);
    EXPECT_EQ(CountBots(), 1);
    const Vector3 start = Race().player->transform().position();
    Seconds(10);  // the lights, then a few seconds of driving
    EXPECT_GT(Distance(Race().player->transform().position(), start), 50.0f);
}

TEST_F(RunChoices, TheCameraAskedForIsTheRunsAndIsNeverStored) {
    struct Case {
        int stored;  // 0: none
        int asked;
    } cases[] = {{0, 3}, {1, 4}, {4, 2}};
    for (const auto& c : cases) {
        testing::GameWorld world;  // a runtime of its own: the choice stays with the run that made it
        world.prefs.SetInt(prefkeys::kTipoCarrera, 1);
        if (c.stored) world.prefs.SetInt(prefkeys::kCamera, c.stored);
        GameOptions options;
        options.camera = c.asked;
        AddRunChoices(world.rt, options);
        world.Load("TestCircuit", 2);
        const Dot_Truck_Controller* car = world.rt.scenes().active().FindSystem<RaceParts>()->player;
        const GameObject* rigs[] = {car->c1, car->c2, car->c3, car->c4};
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(rigs[k - 1]->activeSelf(), k == c.asked) << c.asked << " rig " << k;
        EXPECT_EQ(world.prefs.HasKey(prefkeys::kCamera), c.stored != 0);
        if (c.stored) {
            EXPECT_EQ(world.prefs.GetInt(prefkeys::kCamera), c.stored);
        }
    }
}

TEST(WindowSeed, IsTheOneAskedForElseNewEachLaunch) {
    GameOptions asked;
    asked.seed = 5;
    EXPECT_EQ(WindowSeed(asked), 5u);
    // Past bug: every launch had the same seed, so the same four opponents' liveries.
    const uint64_t first = WindowSeed(GameOptions{});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_NE(WindowSeed(GameOptions{}), first);
}

}  // namespace
}  // namespace torvex::game
