// The game keeps its replays as a player races: the last race at its finish, and a time
// trial's best lap of each circuit, replaced only by a faster one.

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/sim/replay_command.h"
#include "bot/driving_bot.h"
#include "core/prefs_keys.h"
#include "platform/engine/log.h"
#include "platform/prefs/temp_dir.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "replay/replay_keeper.h"
#include "scenes/race_kit.h"
#include "support/game_context.h"

namespace torvex {
namespace {

class Keeper : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string folder = dir.File("replays");

    /// A race on the test circuit that the bot drives and the keeper records, for `frames`
    /// frames or to its finish screen.
    struct Run {
        float best = 0;  ///< (s) the car's best lap
        int bestLap = 0;
        bool finished = false;
    };
    Run Race(int type, int laps, long frames, uint64_t seed = 4) {
        testing::GameWorld w{RuntimeConfig{.seed = seed}};
        w.prefs.SetInt(prefkeys::kTipoCarrera, type);
        w.prefs.SetInt(prefkeys::kLaps, laps);
        w.Load("TestCircuit", 0);
        const RaceParts& race = *w.rt.scenes().active().FindSystem<RaceParts>();
        AddDrivingBot(w.rt.scenes().active());
        auto& keeper = w.rt.scenes().kept().CreateObject("Keeper").AddComponent<ReplayKeeper>();
        keeper.folder = folder;
        keeper.Begin(*race.player, race.finish, race.setup, "TestCircuit");
        Run run;
        race.player->onLap.AddListener([&run](const LapDone& lap) {
            if (run.best == 0 || lap.lapTime < run.best) {
                run.best = lap.lapTime;
                run.bestLap = lap.lap;
            }
        });
        for (long i = 0; i < frames && !race.finish->shown(); ++i) w.rt.Frame(w.rt.config().frameTime);
        run.finished = race.finish->shown();
        keeper.End();
        return run;
    }
    static nlohmann::json Replayed(const std::string& file) {
        std::ostringstream out, err;
        EXPECT_EQ(sim::ReplayCommand({file, "--json"}, out, err), 0) << err.str();
        return nlohmann::json::parse(out.str());
    }
    std::string Bytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Keeper, ATimeTrialKeepsTheRunUpToEachCircuitsBestLapAndOnlyAFasterOneReplacesIt) {
    const std::string file = ReplayKeeper::BestLapFile(folder, "TestCircuit");
    const Run first = Race(RaceType::TimeTrial, 3, 60 * 100);
    ASSERT_GT(first.bestLap, 0) << "the bot laps the oval";
    Result<Replay> kept = ReadReplay(file);
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(kept->lap, first.bestLap);
    EXPECT_EQ(kept->lapTime, first.best);
    // Run again, it ends with the lap it was kept for, the best.
    auto j = Replayed(file);
    EXPECT_EQ(j["player"]["laps"], first.bestLap);
    EXPECT_NEAR(j["player"]["best_lap"].get<double>(), first.best, 5e-4);
    EXPECT_NEAR(j["player"]["last_lap"].get<double>(), first.best, 5e-4);

    // The same drive again laps no faster: the kept one stays, byte for byte.
    const std::string before = Bytes(file);
    Race(RaceType::TimeTrial, 3, 60 * 100);
    EXPECT_EQ(Bytes(file), before);

    // A damaged one is taken by the next lap.
    test::WriteBytes(file, "TORVEXRP damaged");
    LogCapture log;
    Race(RaceType::TimeTrial, 3, 60 * 40);
    EXPECT_TRUE(log.Contains("the next lap takes its place"));
    EXPECT_TRUE(ReadReplay(file));
}

TEST_F(Keeper, ARaceKeepsItsReplayAtTheFinishScreenAndOnlyThen) {
    const std::string file = ReplayKeeper::LastRaceFile(folder);
    Race(RaceType::Race, 1, 60 * 10);  // left long before its finish
    EXPECT_FALSE(std::filesystem::exists(file));
    const Run run = Race(RaceType::Race, 1, 60 * 300);
    ASSERT_TRUE(run.finished);
    auto j = Replayed(file);
    EXPECT_TRUE(j["finished"]);
    EXPECT_EQ(j["player"]["laps"], 1);
    EXPECT_NEAR(j["player"]["best_lap"].get<double>(), run.best, 5e-4);
    EXPECT_FALSE(std::filesystem::exists(ReplayKeeper::BestLapFile(folder, "TestCircuit"))) << "a race keeps no best lap";
}

}  // namespace
}  // namespace torvex
