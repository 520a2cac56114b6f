// Watching a replay: the race runs at the speed the watcher picks, holds while paused, and
// seeking back runs it again to the very same state; what the watched race does stays in
// its own store.

#include <gtest/gtest.h>

#include <sstream>

#include "apps/sim/race_command.h"
#include "core/prefs_keys.h"
#include "platform/engine/scene.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/temp_dir.h"
#include "platform/ui/widgets.h"
#include "race/finish_race.h"
#include "scenes/race_kit.h"
#include "scenes/replay_theatre.h"

namespace torvex {
namespace {

class Theatre : public ::testing::Test {
protected:
    test::TempDir dir;

    /// A single race of one lap on the test circuit, driven by the bot, to its finish.
    Replay Recorded() {
        const std::string file = dir.File("race.replay");
        std::ostringstream out, err;
        EXPECT_EQ(sim::RaceCommand({"--circuit", "TestCircuit", "--laps", "1", "--seed", "6", "--replay", file}, out, err), 0)
            << err.str();
        Result<Replay> read = ReadReplay(file);
        EXPECT_TRUE(read) << read.error();
        return read ? *read : Replay{};
    }
    static std::unique_ptr<ReplayTheatre> Open(const Replay& r) {
        Result<std::unique_ptr<ReplayTheatre>> t = ReplayTheatre::Open(r);
        EXPECT_TRUE(t) << t.error();
        return t ? std::move(*t) : nullptr;
    }
    static uint64_t Hash(ReplayTheatre& t) { return t.scenes().active().StateHash(); }
};

TEST_F(Theatre, TheRaceRunsAtTheChosenSpeedAndHoldsWhilePaused) {
    auto t = Open(Recorded());
    ASSERT_TRUE(t);
    struct Step {
        int faster;  // presses of Faster (negative: Slower) first
        bool pause;  // press pause first
        double seconds;  // drawn frames of 1/60 s each
        size_t frames;   // game frames it runs
        float speed;
    } steps[] = {{0, false, 1.0, 60, 1.0f},   {2, false, 0.25, 60, 4.0f}, {9, false, 0.25, 60, 4.0f},
                 {-3, false, 1.0, 30, 0.5f},  {-9, false, 1.0, 15, 0.25f}, {0, true, 1.0, 0, 0.25f},
                 {0, true, 0.5, 7, 0.25f}};
    for (const Step& s : steps) {
        for (int i = 0; i < std::abs(s.faster); ++i) s.faster > 0 ? t->Faster() : t->Slower();
        if (s.pause) t->TogglePause();
        const size_t before = t->frame();
        for (int i = 0; i < static_cast<int>(s.seconds * 60 + 0.5); ++i) t->Advance(1.0 / 60);
        EXPECT_EQ(t->speed(), s.speed);
        EXPECT_EQ(t->frame() - before, s.frames) << "at " << s.speed << "x for " << s.seconds << " s";
    }
    // A stall of a whole second at 4x runs what four drawn frames of catching up would, no more.
    for (int i = 0; i < 4; ++i) t->Faster();
    const size_t before = t->frame();
    t->Advance(1.0);
    EXPECT_EQ(t->frame() - before, 24u);
}

TEST_F(Theatre, SeekingBackRunsTheRaceAgainToTheSameStateAndSeekingPastTheEndStopsThere) {
    const Replay r = Recorded();
    auto t = Open(r);
    ASSERT_TRUE(t);
    const uint64_t atStart = Hash(*t);
    t->Seek(300);
    const uint64_t at300 = Hash(*t);
    t->Seek(900);
    ASSERT_EQ(t->frame(), 900u);
    t->Back();  // ten seconds
    EXPECT_EQ(t->frame(), 300u);
    EXPECT_EQ(Hash(*t), at300);
    t->Forward();
    t->Back();
    EXPECT_EQ(Hash(*t), at300);
    t->Restart();
    EXPECT_EQ(t->frame(), 0u);
    EXPECT_EQ(Hash(*t), atStart);
    t->Seek(r.frames.size() + 500);
    EXPECT_EQ(t->frame(), r.frames.size());
    EXPECT_TRUE(t->run().race().finish->shown()) << "the replay runs to the finish it was kept at";
    t->Advance(1.0);
    EXPECT_EQ(t->frame(), r.frames.size()) << "nothing runs past the last frame";
}

TEST_F(Theatre, TheWatchedRacePaysIntoItsOwnStoreAndItsButtonsCannotBePressed) {
    const Replay r = Recorded();
    PreferenceStore game = PreferenceStore::InMemory();
    game.SetInt(prefkeys::kCoins, 7);
    ScopedPlayerPrefs useGame(game);
    auto t = Open(r);
    ASSERT_TRUE(t);
    t->Seek(r.frames.size());
    ASSERT_TRUE(t->run().race().finish->shown());
    EXPECT_EQ(game.GetInt(prefkeys::kCoins), 7) << "the game's store is not the watched race's";
    // Watched, the race is the one its replay runs to.
    Result<std::unique_ptr<ReplayRun>> straight = ReplayRun::Open(r);
    ASSERT_TRUE(straight) << straight.error();
    (*straight)->RunToEnd();
    EXPECT_EQ(Hash(*t), (*straight)->runtime().scenes().active().StateHash());
    EXPECT_GE(t->run().store().GetInt(prefkeys::kCoins), r.coins);
    int raceButtons = 0, theatreButtons = 0;
    for (const auto& g : t->scenes().active().objects()) {
        if (auto* b = g->GetComponent<Button>()) {
            EXPECT_FALSE(b->interactable) << g->name;
            ++raceButtons;
        }
    }
    for (const auto& g : t->scenes().kept().objects()) {
        if (auto* b = g->GetComponent<Button>()) {
            EXPECT_TRUE(b->interactable) << g->name;
            ++theatreButtons;
        }
    }
    EXPECT_GT(raceButtons, 0);
    EXPECT_EQ(theatreButtons, 8);
}

TEST_F(Theatre, AReplayThatCannotBeWatchedIsRefusedWithItsReason) {
    const Replay r = Recorded();
    Replay empty = r;
    empty.frames.clear();
    Replay otherFile = r;
    otherFile.setup.circuitHash ^= 1;
    const struct {
        Replay replay;
        const char* says;
    } cases[] = {{empty, "no frame"}, {otherFile, "another circuit file"}};
    for (const auto& c : cases) {
        Result<std::unique_ptr<ReplayTheatre>> t = ReplayTheatre::Open(c.replay);
        ASSERT_FALSE(t);
        EXPECT_NE(t.error().find(c.says), std::string::npos) << t.error();
    }
}

}  // namespace
}  // namespace torvex
