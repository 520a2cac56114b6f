// A race recorded by `torvex-sim race --replay` and run again by `torvex-sim replay` gives the
// same report; a replay made elsewhere is refused.

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/sim/race_command.h"
#include "apps/sim/replay_command.h"
#include "core/prefs_keys.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/preference_store.h"
#include "platform/prefs/temp_dir.h"
#include "bot/driving_bot.h"
#include "frontend/options.h"
#include "frontend/options_canvas.h"
#include "platform/engine/checksum.h"
#include "race/dot_truck_controller.h"
#include "race/pause_control.h"
#include "replay/replay.h"
#include "replay/replay_recorder.h"
#include "scenes/race_kit.h"
#include "support/game_context.h"

namespace torvex::sim {
namespace {

class ReplayRace : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string file = dir.File("race.replay");

    struct Outcome {
        int status;
        std::string out, err;
        nlohmann::json Report() const {
            auto j = nlohmann::json::parse(out);
            j.erase("wall_seconds");
            return j;
        }
    };
    Outcome Race(std::vector<std::string> args) {
        args.insert(args.end(), {"--replay", file, "--json"});
        std::ostringstream out, err;
        int status = RaceCommand(args, out, err);
        return {status, out.str(), err.str()};
    }
    Outcome Replayed(const std::string& path) {
        std::ostringstream out, err;
        int status = ReplayCommand({path, "--json"}, out, err);
        return {status, out.str(), err.str()};
    }
};

TEST_F(ReplayRace, TheRaceRunAgainIsTheRaceThatWasRecorded) {
    // A championship round on a store holding standings and coins, a single race, and a time
    // trial that no finish ends.
    {
        PreferenceStore store = test::OpenStore(dir.File("season.db"));
        store.SetInt(prefkeys::kPointsDriver, 12);
        for (int i = 1; i <= 4; ++i) store.SetInt(prefkeys::PointsIAKey(i), 30 - 5 * i);
        store.SetInt(prefkeys::kCoins, 340);
        store.SetInt(prefkeys::kDamage, 1);
    }
    const std::vector<std::vector<std::string>> races = {
        {"--circuit", "TestCircuit", "--type", "3", "--seed", "5", "--prefs", dir.File("season.db")},
        {"--circuit", "TestCircuit", "--laps", "2", "--difficulty", "3", "--seed", "8"},
        {"--circuit", "TestCircuit", "--type", "2", "--max-seconds", "60", "--seed", "3", "--pace", "70"},
    };
    for (const auto& args : races) {
        Outcome recorded = Race(args);
        ASSERT_EQ(recorded.status, 0) << recorded.err;
        Outcome again = Replayed(file);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.Report(), recorded.Report()) << args[3];
    }
    // The championship round raced from the standings it began with, and paid into its balance.
    Race(races[0]);
    auto j = Replayed(file).Report();
    EXPECT_EQ(j["grid"], (nlohmann::json{"Tiko", "Rovan", "Bexo", "You", "Quen"}));
    EXPECT_EQ(j["coins_balance"], 340);
}

TEST_F(ReplayRace, AReplayOfAnotherCircuitFileOrOfNoRaceIsRefused) {
    ASSERT_EQ(Race({"--circuit", "Monaco", "--laps", "1", "--max-seconds", "20", "--seed", "2"}).status, 0);
    Result<Replay> made = ReadReplay(file);
    ASSERT_TRUE(made) << made.error();
    EXPECT_NE(made->setup.circuitHash, 0u) << "a race on a circuit file names the file";

    struct Case {
        const char* what;
        std::function<void(Replay&)> change;
        const char* says;
    } cases[] = {
        {"another Monaco", [](Replay& r) { r.setup.circuitHash ^= 1; }, "another circuit file"},
        {"a scene the game has none of", [](Replay& r) { r.scene = "Atlantis"; }, "none of this game's"},
        {"a set-up the menus never make", [](Replay& r) { r.setup.laps = 7; r.setup.type = RaceType::TimeTrial; },
         "set-up"},
    };
    for (const auto& c : cases) {
        Replay r = *made;
        c.change(r);
        ASSERT_TRUE(WriteReplay(dir.File("changed.replay"), r));
        Outcome o = Replayed(dir.File("changed.replay"));
        EXPECT_EQ(o.status, 3) << c.what;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.what << ": " << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_TRUE(o.out.empty());
    }
    test::WriteBytes(dir.File("junk.replay"), "TORVEXRP and then nothing sensible at all");
    EXPECT_EQ(Replayed(dir.File("junk.replay")).status, 3);
    EXPECT_EQ(Replayed(dir.File("none.replay")).status, 3);
}

}  // namespace
}  // namespace torvex::sim

namespace torvex {
namespace {

/// Where the race stands after a frame: the player's car and the opponents, by the bits.
uint64_t RaceState(const RaceParts& race) {
    Fnv1a64 h;
    auto pose = [&h](const Transform& t) {
        const Vector3 p = t.position();
        const Quaternion q = t.rotation();
        const float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        h.Add(v, sizeof v);
    };
    pose(race.player->transform());
    for (GameObject* o : race.opponents) pose(o->transform());
    const int laps = race.player->GetLaps();
    h.Add(&laps, sizeof laps);
    return h.value();
}

TEST(ReplayScreens, WhatTheRacesScreensDidBetweenFramesIsPlayedAgain) {
    // The bot drives; between frames, where a window takes clicks, the player pauses and
    // resumes with the buttons, puts the car back, opens DRS, switches damage on and tilt off;
    // and once it pauses again and resumes from the menu by keys, which a window takes as the
    // frame starts, after the frame's time is fixed.
    Replay recorded;
    std::vector<uint64_t> states;
    {
        testing::GameWorld w{RuntimeConfig{.seed = 21}};
        w.prefs.SetInt(prefkeys::kLaps, 2);
        w.Load("TestCircuit", 0);
        const RaceParts& race = *w.rt.scenes().active().FindSystem<RaceParts>();
        AddDrivingBot(w.rt.scenes().active());
        auto& recorder = w.rt.scenes().kept().CreateObject("Recorder").AddComponent<ReplayRecorder>();
        recorder.car = race.player;
        int frame = 0;
        w.rt.AddHook(FramePhase::Input, [&frame, &race] {
            if (frame == 1960) race.pause->Resume();
            // Once tilt is off, the keys steer a stretch, as the window's keyboard would.
            Input().SetAxis(axes::kHorizontal, frame >= 1650 && frame < 1700 ? 1.0f : 0.0f, InputSource::Keyboard);
        });
        for (frame = 1; frame <= 2400; ++frame) {
            w.rt.Frame(w.rt.config().frameTime);
            if (frame == 400) race.pause->PauseButton();
            if (frame == 460) race.pause->Resume();
            if (frame == 700) race.layout->SetRestartButton();
            if (frame >= 480) race.pause->DRSOn();
            if (frame == 1500) race.options->Damage();
            if (frame == 1600) race.player->SetGyro(false);
            if (frame == 1900) race.pause->PauseButton();
            // Where the frame leaves the race once the clicks are in: the player sets what
            // they did at the end of the frame.
            states.push_back(RaceState(race));
        }
        EXPECT_EQ(race.player->resetCount(), 1);
        recorded = {std::string(GameVersion()), "TestCircuit", race.setup, 0, 0, 0, w.rt.config().frameTime,
                    w.rt.config().fixedDeltaTime, recorder.frames()};
    }
    // The paused stretch and the DRS are in the race: otherwise this tests nothing.
    // Each pause from the frame after the one that took the tap, to the resume.
    ASSERT_EQ(std::count_if(recorded.frames.begin(), recorded.frames.end(), [](const InputFrame& f) { return f.paused; }),
              59 + 58);
    ASSERT_TRUE(std::any_of(recorded.frames.begin(), recorded.frames.end(), [](const InputFrame& f) { return f.drsOpen; }));
    ASSERT_EQ(std::count_if(recorded.frames.begin(), recorded.frames.end(), [](const InputFrame& f) { return f.keySteer == 1; }),
              50);

    testing::GameWorld w{RuntimeConfig{.seed = recorded.setup.seed}};
    w.prefs.SetInt(prefkeys::kLaps, 2);
    w.Load("TestCircuit", 0);
    const RaceParts& race = *w.rt.scenes().active().FindSystem<RaceParts>();
    auto& player = w.rt.scenes().kept().CreateObject("Player").AddComponent<ReplayPlayer>();
    player.car = race.player;
    player.pause = race.pause;
    player.frames = recorded.frames;
    player.Begin();
    for (size_t frame = 0; frame < states.size(); ++frame) {
        w.rt.Frame(w.rt.config().frameTime);
        ASSERT_EQ(RaceState(race), states[frame]) << "frame " << frame + 1;
    }
    EXPECT_EQ(race.player->resetCount(), 1);
}

}  // namespace
}  // namespace torvex
