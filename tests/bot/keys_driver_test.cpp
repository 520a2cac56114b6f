// The keys driver, a stand-in for a person at a keyboard: it finishes laps with four on/off
// keys alone, pressed through the keyboard's own input, and each of its races repeats.

#include <gtest/gtest.h>

#include "bot/keys_driver.h"
#include "core/prefs_keys.h"
#include "platform/engine/time.h"
#include "platform/input/virtual_input.h"
#include "race/dot_truck_controller.h"
#include "scenes/race_kit.h"
#include "support/game_context.h"

namespace torvex {
namespace {

struct Drive {
    std::vector<float> laps;
    int resets = 0;
    bool onlyOnOff = true;  // every key it held read -1, 0 or +1
    bool codeUntouched = true;
};

Drive DriveTestCircuit(uint64_t seed, int laps) {
    testing::GameWorld w{RuntimeConfig{.seed = seed}};
    w.prefs.SetInt(prefkeys::kTipoCarrera, RaceType::TimeTrial);
    Scene& scene = w.Load("TestCircuit", 0);
    KeysDriver* driver = AddKeysDriver(scene, seed);
    EXPECT_NE(driver, nullptr);
    Drive d;
    if (!driver) return d;
    const RaceParts& race = *scene.FindSystem<RaceParts>();
    race.player->onLap.AddListener([&d](const LapDone& lap) { d.laps.push_back(lap.lapTime); });
    const VirtualInput& in = Input();
    for (int f = 0; f < 60 * 240 && static_cast<int>(d.laps.size()) < laps; ++f) {
        w.rt.Frame(w.rt.config().frameTime);
        for (auto axis : {axes::kHorizontal, axes::kVertical, axes::kJump}) {
            const float v = in.GetEngineAxis(axis);
            d.onlyOnOff &= v == -1 || v == 0 || v == 1;
            d.codeUntouched &= in.GetAxis(axis) == v;  // nothing else steers or throttles
        }
    }
    d.resets = driver->resets();
    EXPECT_FALSE(race.player->tiltSteering()) << "keys, not tilt";
    Input().Reset();
    return d;
}

TEST(KeysDriver, FinishesLapsWithOnOffKeysAloneAndRepeats) {
    const Drive first = DriveTestCircuit(5, 2);
    ASSERT_EQ(first.laps.size(), 2u) << "two laps of the test circuit in four minutes";
    EXPECT_TRUE(first.onlyOnOff);
    EXPECT_TRUE(first.codeUntouched);
    const Drive again = DriveTestCircuit(5, 2);
    EXPECT_EQ(again.laps, first.laps) << "its own draws are seeded";
    EXPECT_EQ(again.resets, first.resets);
}

}  // namespace
}  // namespace torvex
