// The driving bot on real circuits: alone it keeps the car's own node count with it and never
// needs the reset button; behind a slow car it finds a way past.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ai/car_engine.h"
#include "bot/driving_bot.h"
#include "core/prefs_keys.h"
#include "race/dot_truck_controller.h"
#include "scenes/race_kit.h"
#include "support/game_context.h"
#include "track/racing_line.h"

namespace torvex {
namespace {

class DrivingBotTest : public testing::GameContextWithParam<const char*> {
protected:
    Dot_Truck_Controller* car = nullptr;
    DrivingBot* bot = nullptr;

    void Load(int raceType, int difficulty) {
        prefs.SetInt(prefkeys::kTipoCarrera, raceType);
        prefs.SetInt(prefkeys::kLaps, 3);
        prefs.SetInt(prefkeys::kDifficulty, difficulty);
        Scene& scene = GameWorld::Load(GetParam(), 0);
        car = scene.FindSystem<RaceParts>()->player;
        bot = AddDrivingBot(scene);
        ASSERT_EQ(bot->car, car);
    }
};

TEST_P(DrivingBotTest, AloneItPassesEveryNodeAndNeverResets) {
    Load(2, 1);  // a time trial: the track to itself
    rt.RunFrames(1);
    const int nodes = static_cast<int>(car->racingLine().size());
    ASSERT_GT(nodes, 50);
    int reached = 0, last = car->GetCurrentNode();
    while (car->GetLaps() < 2 && rt.time().time < 400) {
        rt.RunFrames(1);
        if (car->GetCurrentNode() != last) {
            ++reached;
            last = car->GetCurrentNode();
        }
    }
    EXPECT_EQ(car->GetLaps(), 2) << "two laps in under 400 s";
    EXPECT_EQ(bot->resets(), 0);
    // From the grid behind the line, round twice: every node of both laps, give or take the
    // few between the grid and the line.
    EXPECT_GE(reached, 2 * nodes - 2) << "the car's node count fell behind: a node was passed too far out";
    EXPECT_LE(reached, 2 * nodes + 4);
}

TEST_P(DrivingBotTest, ItGetsPastASlowCarAhead) {
    // One opponent, its node speeds cut to 60%, starting ahead on the grid: in two laps the
    // bot must find its way by.
    Load(1, 1);
    Scene& scene = rt.scenes().active();
    for (const char* name : {"CarIA2", "CarIA3", "CarIA4"}) scene.Find(name)->SetActive(false);
    rt.RunFrames(1);
    auto* speeds = scene.Find("Path")->GetComponent<SpeedForNode>();
    for (int& v : speeds->velocity) v = std::max(1, v * 6 / 10);
    auto* slow = scene.Find("CarIA1")->GetComponent<CarEngine>();
    while (car->GetLaps() < 2 && rt.time().time < 400) rt.RunFrames(1);
    ASSERT_EQ(car->GetLaps(), 2);
    EXPECT_LT(slow->GetLaps(), 2) << "the slow car finished its second lap first";
    EXPECT_EQ(bot->resets(), 0);
}

INSTANTIATE_TEST_SUITE_P(Circuits, DrivingBotTest, ::testing::Values("Monaco", "Nurburgring", "Italia"),
                         [](const auto& circuit) { return std::string(circuit.param); });

}  // namespace
}  // namespace torvex
