// The game window keeps the race's replay at its finish, shows it from the finish screen's
// button, and comes back to the finish screen when the watcher leaves, its store untouched.

#include "support/offscreen_game.h"

#include "platform/prefs/temp_dir.h"
#include "platform/ui/widgets.h"
#include "race/finish_race.h"
#include "replay/replay_keeper.h"
#include "scenes/replay_theatre.h"

namespace torvex::game {
namespace {

// Looks at the objects' own components and returns the first button with that handler, or null if
// there is none, which the callers assert on.
Button* FindButton(Scene& scene, std::string_view handler) {
    for (const auto& g : scene.objects())
        if (auto* b = g->GetComponent<Button>(); b && b->handler == handler) return b;
    return nullptr;
}

class ReplayWindow : public OffscreenGame {};

TEST_F(ReplayWindow, TheFinishScreensReplayButtonShowsTheRaceAndLeavingComesBackToIt) {
    OpenWindow(320, 180);
    if (!Opened()) return;
    test::TempDir dir;
    PreferenceStore store = PreferenceStore::InMemory();
    store.SetInt(prefkeys::kTipoCarrera, 1);
    store.SetInt(prefkeys::kLaps, 1);
    store.SetInt(prefkeys::kCoins, 40);
    GameOptions options;
    options.scene = "TestCircuit";
    options.bot = true;
    options.seed = 3;
    options.replays = dir.File("replays");
    GameSession session(options, *window_, *view_, store);
    const RaceParts* race = session.runtime().scenes().active().FindSystem<RaceParts>();
    ASSERT_NE(race, nullptr);
    // At most 600 steps of 0.1 s, a minute of play: a race that never ends fails the assertion
    // below instead of hanging the test.
    for (int i = 0; i < 600 && !race->finish->shown(); ++i) session.Frame(0.1);
    ASSERT_TRUE(race->finish->shown());
    session.Frame(0.1);
    // Read after the finish, so the race's own reward is already in and any later change would
    // come from watching the replay.
    const int coins = store.GetInt(prefkeys::kCoins);
    Button* watch = FindButton(session.runtime().scenes().active(), "WatchReplay");
    ASSERT_NE(watch, nullptr) << "a game that keeps replays offers the race's";
    watch->Click();
    session.Frame(1.0 / 60);
    ASSERT_NE(session.theatre(), nullptr);
    EXPECT_EQ(session.theatre()->replay().scene, "TestCircuit");
    for (int i = 0; i < 30; ++i) session.Frame(1.0 / 60);
    EXPECT_EQ(session.theatre()->frame(), 30u) << "one game frame a drawn frame at 1x, from the first drawn after it opened";
    // Jumping to the end takes the replay past the finish, the point where a race that was really
    // being run could pay out.
    session.theatre()->Seek(session.theatre()->frames());
    session.Frame(1.0 / 60);
    EXPECT_EQ(store.GetInt(prefkeys::kCoins), coins) << "the watched race pays nothing";

    // The button is looked up in the theatre's own kept scene, not in the session's active one.
    Button* leave = FindButton(session.theatre()->scenes().kept(), "Leave");
    ASSERT_NE(leave, nullptr);
    leave->Click();
    session.Frame(1.0 / 60);
    EXPECT_EQ(session.theatre(), nullptr);
    // The same pointer as before the replay: the finished race was kept alive, not loaded afresh.
    EXPECT_EQ(session.runtime().scenes().active().FindSystem<RaceParts>(), race) << "back where it was";
    EXPECT_TRUE(race->finish->shown());
}

}  // namespace
}  // namespace torvex::game
