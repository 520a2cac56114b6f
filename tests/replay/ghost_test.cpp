// A ghost drives the lap it was made from on the player's lap clock, whether it comes from
// the player's own lap or from a kept replay run again off the game's thread, and nothing in
// the race feels it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <regex>

#include "bot/driving_bot.h"
#include "core/prefs_keys.h"
#include "core/replay_files.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/temp_dir.h"
#include "platform/ui/widgets.h"
#include "race/dot_truck_controller.h"
#include "race/times_timetrial.h"
#include "replay/ghost_car.h"
#include "replay/replay_keeper.h"
#include "scenes/race_kit.h"
#include "scenes/replay_run.h"
#include "support/game_context.h"

namespace torvex {
namespace {

// Each pose carries its number in position.x, so a case can name the pose it expects. The earlier
// pose holds with no blending: 0.49 still gives 1 and 0.5 gives 2. A clock before the first sample
// gives the first pose, one past the last gives null.
TEST(GhostLap, APoseIsTheLastOneAtOrBeforeTheClockAndNoneAfterTheLap) {
    GhostLap lap;
    lap.clock = {0.0f, 0.5f, 1.0f};
    for (float x : {1.0f, 2.0f, 3.0f}) lap.poses.push_back({{x, 0, 0}, {}, {}, {}});
    const struct {
        float t;
        float x;  // 0: none
    } cases[] = {{-1, 1}, {0, 1}, {0.49f, 1}, {0.5f, 2}, {0.99f, 2}, {1.0f, 3}, {1.01f, 0}};
    for (const auto& c : cases) {
        const GhostPose* p = lap.At(c.t);
        if (c.x == 0) {
            EXPECT_EQ(p, nullptr) << c.t;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.t;
        EXPECT_EQ(p->position.x, c.x) << c.t;
    }
    // With no samples there is no pose to give, even at time 0.
    EXPECT_EQ(GhostLap{}.At(0), nullptr);
}

// Trials of one test that use `folder` find the laps that earlier ones kept there; a trial that
// must start without them is given another path.
class Ghost : public ::testing::Test {
protected:
    test::TempDir dir;
    // Built from `dir`, which therefore has to be declared first.
    std::string folder = dir.File("replays");

    /// A time trial on the test circuit that the bot drives, with the game's keeper.
    struct Trial {
        // `race` and `keeper` point into this world. It is destroyed only after the body of ~Trial
        // has run, so the keeper is still there to be ended.
        testing::GameWorld w;
        const RaceParts* race = nullptr;
        ReplayKeeper* keeper = nullptr;
        std::vector<LapDone> laps;

        // `choose` runs after the defaults, so it can override them, and before Load, so the scene
        // starts with its choices in place.
        Trial(const std::string& folder, uint64_t seed, std::function<void(PreferenceStore&)> choose = {})
            : w{RuntimeConfig{.seed = seed}} {
            w.prefs.SetInt(prefkeys::kTipoCarrera, RaceType::TimeTrial);
            w.prefs.SetInt(prefkeys::kLaps, 999);
            if (choose) choose(w.prefs);
            // Made among the kept objects, because it has to outlive the Load below. Begin waits
            // until after it, since it needs the loaded race's car and finish.
            keeper = &w.rt.scenes().kept().CreateObject(std::string(objects::kReplayKeeper)).AddComponent<ReplayKeeper>();
            keeper->folder = folder;
            keeper->tracer = TraceKeptLap;
            w.Load("TestCircuit", 0);
            race = w.rt.scenes().active().FindSystem<RaceParts>();
            AddDrivingBot(w.rt.scenes().active());
            keeper->Begin(*race->player, race->finish, race->setup, "TestCircuit");
            // The listener holds `this`, so a Trial must stay where it was built.
            race->player->onLap.AddListener([this](const LapDone& lap) { laps.push_back(lap); });
        }
        ~Trial() { keeper->End(); }
        // `n` counts laps since the trial began, not further ones. It gives up quietly after
        // `most` frames, by default 12,000, so a caller that needs the laps has to check
        // laps.size() itself.
        void UntilLaps(size_t n, long most = 60 * 200) {
            for (long i = 0; i < most && laps.size() < n; ++i) w.rt.Frame(w.rt.config().frameTime);
        }
    };
};

TEST_F(Ghost, TheKeptLapRunAgainOffTheGameThreadIsTheLapThePlayerDrove) {
    // A copy, because the ghost that holds the lap goes with its trial at the end of the block.
    // That end also stops the keeper before the file is read.
    std::optional<GhostLap> driven;
    {
        Trial t(folder, 4);
        ASSERT_NE(t.race->ghost, nullptr) << "a time trial has a ghost";
        t.UntilLaps(2);
        ASSERT_EQ(t.laps.size(), 2u) << "the bot laps the oval";
        ASSERT_NE(t.race->ghost->lap(), nullptr) << "the first lap becomes the ghost";
        driven = *t.race->ghost->lap();
    }
    Result<Replay> kept = ReadReplay(ReplayKeeper::BestLapFile(folder, "TestCircuit"));
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(kept->lapTime, driven->lapTime) << "the ghost is the best lap, the one kept";

    // Traced on a thread of its own while another race runs on this one.
    auto traced = std::async(std::launch::async, TraceKeptLap, *kept);
    // Another seed and folder make this a different race, so state shared between the two threads
    // could show as a difference in the traced lap.
    Trial other(dir.File("other"), 9);
    other.UntilLaps(1);
    Result<GhostLap> lap = traced.get();
    ASSERT_TRUE(lap) << lap.error();
    EXPECT_EQ(lap->lapTime, driven->lapTime);
    EXPECT_EQ(lap->sectors, driven->sectors);
    EXPECT_GT(lap->sectors[0], 0);
    // Sectors are readings of the lap clock at the gates, not lengths of their own, so they must
    // rise.
    EXPECT_GT(lap->sectors[1], lap->sectors[0]);
    ASSERT_EQ(lap->clock, driven->clock);
    ASSERT_EQ(lap->poses.size(), driven->poses.size());
    for (size_t i = 0; i < lap->poses.size(); ++i) {
        // Compared exactly, with no tolerance; the first frame that differs ends the test and is
        // named.
        ASSERT_EQ(lap->poses[i].position, driven->poses[i].position) << "frame " << i;
        ASSERT_EQ(lap->poses[i].wheelRotations, driven->poses[i].wheelRotations) << "frame " << i;
    }
}

TEST_F(Ghost, AKeptLapDrivesBesideThePlayerWithTheGapAtEachGateAndTheRaceIsTheSameWithout) {
    std::vector<LapDone> alone;
    {
        Trial t(folder, 4);
        t.UntilLaps(2);
        alone = t.laps;
    }
    // Raced again with the kept lap's ghost, which nothing in the race feels.
    Trial t(folder, 4);
    GhostCar& ghost = *t.race->ghost;
    const std::regex gapText(R"((S1|S2|Lap) [+-]\d+\.\d\d s)");
    // These show that the checks inside the loop ran at all, since frames without a ghost skip
    // them.
    bool sawAfterLine = false, sawS1 = false;
    int check = 0;
    while (t.laps.size() < 2) {
        t.w.rt.Frame(t.w.rt.config().frameTime);
        const Dot_Truck_Controller& car = *t.race->player;
        // There is no ghost to compare until the kept lap has been traced.
        if (!ghost.lap()) continue;
        const GhostPose* pose = ghost.lap()->At(car.lapTimer());
        if (ghost.body->activeSelf()) {
            ASSERT_NE(pose, nullptr);
            EXPECT_EQ(ghost.body->transform().position(), pose->position);
            sawAfterLine = true;
        }
        // `check` still holds the last frame's value, so this runs only on the frame the car
        // reaches the gate, while the lap clock still reads the time the gap was taken at.
        if (car.GetCheck() == 1 && check != 1) {
            ASSERT_TRUE(ghost.lastGap());
            // A player at the gate at 12.5 s against a ghost's 12.0 s has a gap of +0.5, so plus
            // means behind.
            EXPECT_FLOAT_EQ(*ghost.lastGap(), car.lapTimer() - ghost.lap()->sectors[0]);
            EXPECT_TRUE(std::regex_match(ghost.gap->text, gapText)) << ghost.gap->text;
            EXPECT_EQ(ghost.gap->text.substr(0, 2), "S1");
            sawS1 = true;
        }
        check = car.GetCheck();
    }
    EXPECT_TRUE(sawAfterLine) << "the ghost drove once the lap clock ran";
    EXPECT_TRUE(sawS1);
    EXPECT_EQ(t.laps.size(), alone.size());
    for (size_t i = 0; i < t.laps.size(); ++i) EXPECT_EQ(t.laps[i].lapTime, alone[i].lapTime) << "lap " << i + 1;
    // Nothing to collide with.
    for (Transform* part : ghost.transform().Descendants()) {
        EXPECT_EQ(part->gameObject().GetComponent<Collider>(), nullptr) << part->gameObject().name;
        EXPECT_EQ(part->gameObject().GetComponent<Rigidbody>(), nullptr) << part->gameObject().name;
    }
}

TEST_F(Ghost, ATimeTrialKeepsTheCircuitsBestLapInTheStoreReplacedOnlyByAFasterOne) {
    // 0 stands for no stored best, so the first lap driven fills it. 1 s is quicker than the bot
    // laps and must stay, while 1000 s must give way to the faster of the two laps.
    for (float before : {0.0f, 1.0f, 1000.0f}) {
        Trial t(dir.File("best" + std::to_string(before)), 4);
        if (before > 0) t.w.prefs.SetFloat(prefkeys::TimeTrialBestKey("TestCircuit"), before);
        t.UntilLaps(2);
        ASSERT_EQ(t.laps.size(), 2u);
        const float driven = std::min(t.laps[0].lapTime, t.laps[1].lapTime);
        EXPECT_EQ(TimesTimetrial::StoredBest(t.w.prefs, "TestCircuit"), before == 1.0f ? 1.0f : driven) << before;
    }
}

TEST_F(Ghost, AChallengeRacesTheRecordHoldersLapWhenChosenAndKeepsIt) {
    {
        Trial t(folder, 4);
        t.UntilLaps(2);
    }
    // The record's lap, as the challenge screen fetched it.
    std::filesystem::copy_file(ReplayKeeper::BestLapFile(folder, "TestCircuit"), ChallengeGhostFile(folder, "Week 1/2"));
    // The id has a slash in it, and copy_file makes no directories, so ChallengeGhostFile must
    // still give a path that can be written.
    Result<Replay> record = ReadReplay(ChallengeGhostFile(folder, "Week 1/2"));
    ASSERT_TRUE(record) << record.error();
    for (bool chosen : {false, true}) {
        Trial t(folder, 8, [chosen](PreferenceStore& p) {
            p.SetInt(prefkeys::kTipoCarrera, RaceType::Challenge);
            p.SetString(prefkeys::kChallengeId, "Week 1/2");
            p.SetString(prefkeys::kChallengeTrack, "TestCircuit");
            p.SetInt(prefkeys::kChallengeGhost, chosen ? 1 : 0);
        });
        if (!chosen) {
            EXPECT_EQ(t.race->ghost, nullptr) << "no ghost unless the player chose it";
            continue;
        }
        ASSERT_NE(t.race->ghost, nullptr);
        // Three laps give the player's own laps the chance to take the ghost's place, as the first
        // lap does in a time trial with nothing kept.
        t.UntilLaps(3);
        ASSERT_NE(t.race->ghost->lap(), nullptr) << "the record's lap was traced";
        EXPECT_EQ(t.race->ghost->lap()->lapTime, record->lapTime) << "the record's lap stays the ghost";
    }
}

TEST_F(Ghost, AReplayThatKeepsNoLapOrWhoseLapComesOutOtherwiseMakesNoGhost) {
    {
        Trial t(folder, 4);
        t.UntilLaps(1);
    }
    Result<Replay> kept = ReadReplay(ReplayKeeper::BestLapFile(folder, "TestCircuit"));
    ASSERT_TRUE(kept) << kept.error();
    Replay noLap = *kept;
    noLap.lap = 0;
    Replay otherTime = *kept;
    // The inputs are untouched, so the run still gives the old time, which no longer agrees with
    // the one the replay states.
    otherTime.lapTime -= 0.5f;
    const struct {
        const char* what;
        Replay replay;
        const char* says;
    } cases[] = {{"no lap", noLap, "keeps no lap"}, {"another time", otherTime, "came out other than it was kept"}};
    for (const auto& c : cases) {
        Result<GhostLap> lap = TraceKeptLap(c.replay);
        ASSERT_FALSE(lap) << c.what;
        EXPECT_NE(lap.error().find(c.says), std::string::npos) << lap.error();
    }
}

}  // namespace
}  // namespace torvex
