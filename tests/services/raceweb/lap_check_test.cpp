// A replay proves its lap only when the game's own simulation, run again on the service's
// circuit files, drives the claimed lap of the claimed challenge.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "raceweb/lap_check.h"
#include "services/raceweb/challenge_replay.h"

namespace torvex::raceweb {
namespace {

class LapCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        PrepareLapChecks();
        Result<test::ChallengeLap> driven = test::DriveChallengeLap(test::Driver(), 11);
        ASSERT_TRUE(driven) << driven.error();
        lap_ = new test::ChallengeLap(std::move(*driven));
    }
    static void TearDownTestSuite() { delete lap_; }
    static test::ChallengeLap* lap_;
};
test::ChallengeLap* LapCheck::lap_ = nullptr;

TEST_F(LapCheck, TheLapAsDrivenIsVerified) {
    ASSERT_TRUE(lap_);
    ASSERT_GT(lap_->claim.timeMs, 0);
    Status checked = CheckLapReplay(lap_->claim, EncodeReplay(lap_->replay));
    EXPECT_TRUE(checked) << checked.error();
}

TEST_F(LapCheck, ADoctoredReplayOrClaimIsRefusedWithItsReason) {
    ASSERT_TRUE(lap_);
    struct Case {
        const char* what;
        std::function<void(Replay&, Lap&)> change;
        std::vector<const char*> says;  // one of these is in the reason
    } cases[] = {
        {"the claimed time a tenth faster", [](Replay&, Lap& l) { l.timeMs -= 100; }, {"re-simulated to"}},
        {"the replay's own lap time edited", [](Replay& r, Lap&) { r.lapTime -= 0.5f; }, {"says its lap took"}},
        // The bot steers by tilt: the tilt mirrored for a second mid-lap sends the car off the
        // line it drove, so the lap takes another time or is never completed.
        {"the steering flipped",
         [](Replay& r, Lap&) {
             for (size_t f = r.frames.size() / 2; f < r.frames.size() / 2 + 60; ++f)
                 r.frames[f].acceleration.x = -r.frames[f].acceleration.x;
         },
         {"re-simulated to", "completes no lap"}},
        {"the throttle let go for half a second",
         [](Replay& r, Lap&) {
             for (size_t f = r.frames.size() / 3; f < r.frames.size() / 3 + 30; ++f) r.frames[f].vertical = 0;
         },
         {"re-simulated to", "completes no lap"}},
        {"made on another circuit file", [](Replay& r, Lap&) { r.setup.circuitHash ^= 1; }, {"another circuit file"}},
        {"of another challenge", [](Replay& r, Lap&) { r.setup.challenge.id = "Week 0"; }, {"of challenge \"Week 0\""}},
        {"claimed for another challenge", [](Replay&, Lap& l) { l.challengeId = "Week 2"; }, {"not \"Week 2\""}},
        {"someone else's lap", [](Replay&, Lap& l) { l.username = "Bo"; }, {"driven by \"Ana - 4321\""}},
        {"raced on another circuit", [](Replay& r, Lap&) { r.scene = "Spain"; }, {"raced on \"Spain\""}},
        {"kept for a lap its race never ends", [](Replay& r, Lap&) { r.lap = 2; }, {"completes no lap 2"}},
        {"kept for no lap", [](Replay& r, Lap&) { r.lap = 0; }, {"no lap"}},
        {"no challenge race", [](Replay& r, Lap&) { r.setup.type = RaceType::TimeTrial; }, {"not of a challenge race"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay replay = lap_->replay;
        Lap claim = lap_->claim;
        c.change(replay, claim);
        Status checked = CheckLapReplay(claim, EncodeReplay(replay));
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().find('\n'), std::string::npos) << checked.error();
        bool said = false;
        for (const char* s : c.says) said = said || checked.error().find(s) != std::string::npos;
        EXPECT_TRUE(said) << checked.error();
    }
}

TEST_F(LapCheck, ChecksOnSeveralThreadsAtOnceEachGetTheirOwnRace) {
    ASSERT_TRUE(lap_);
    // As the service's workers run them: a race's globals are its thread's.
    Replay slowed = lap_->replay;
    for (size_t f = slowed.frames.size() / 3; f < slowed.frames.size() / 3 + 30; ++f) slowed.frames[f].vertical = 0;
    const std::string good = EncodeReplay(lap_->replay), bad = EncodeReplay(slowed);
    std::vector<Status> checked(6, Ok());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < checked.size(); ++i)
        threads.emplace_back([&, i] { checked[i] = CheckLapReplay(lap_->claim, i % 2 ? bad : good); });
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < checked.size(); ++i) EXPECT_EQ(bool(checked[i]), i % 2 == 0) << i;
}

TEST_F(LapCheck, BytesThatAreNoSoundReplayAreRefusedNotRun) {
    ASSERT_TRUE(lap_);
    std::string bytes = EncodeReplay(lap_->replay);
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x10;  // an input changed without its check: damage
    for (const std::string& b : {flipped, bytes.substr(0, bytes.size() - 7), std::string("TORVEXRP"), std::string()}) {
        Status checked = CheckLapReplay(lap_->claim, b);
        ASSERT_FALSE(checked);
        EXPECT_FALSE(checked.error().empty());
    }
}

}  // namespace
}  // namespace torvex::raceweb
