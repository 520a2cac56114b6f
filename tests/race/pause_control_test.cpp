// The pause control on the test circuit: taps and keys, restarts and new races, the online
// pause, the DRS button and the damage bar.

#include "race/pause_control.h"

#include <functional>

#include "platform/audio/audio_source.h"
#include "platform/input/virtual_input.h"
#include "platform/ui/ui_navigator.h"
#include "platform/ui/widgets.h"
#include "core/prefs_keys.h"
#include "support/circuit_context.h"

namespace torvex {
namespace {

class PauseMenu : public testing::CircuitContext {
protected:
    PauseControl& pc() { return *rt.scenes().active().FindSystem<RaceParts>()->pause; }
    bool Paused() { return PauseControl::isPause; }
    float TimeScale() { return rt.time().timeScale; }
    /// A virtual button pressed for one frame, then let go for one.
    void Tap(std::string_view button) {
        Input().SetButton(button, true);
        Frames(1);
        Input().SetButton(button, false);
        Frames(1);
    }
};

TEST_F(PauseMenu, TwoTapsInOneFrameToggleOnce) {
    Load(1);
    const auto* engine = car->GetComponent<AudioSource>();
    for (bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "pausing" : "resuming");
        pc().PauseButton();
        pc().PauseButton();
        EXPECT_EQ(Paused(), !paused) << "a tap waits for the next frame step";
        Frames(1);
        EXPECT_EQ(Paused(), paused);
        EXPECT_EQ(TimeScale(), paused ? 0 : 1);
        EXPECT_EQ(pc().pauseMenu->activeSelf(), paused);
        EXPECT_EQ(pc().pause->activeSelf(), !paused) << "the pause button hides while paused";
        EXPECT_EQ(engine->isPaused(), paused);
        EXPECT_FALSE(pc().pauseMenuMultiplayer->activeSelf());
    }
}

TEST_F(PauseMenu, AfterAPauseTheNextRaceRunsAndItsFirstTapPauses) {
    struct Case {
        const char* how;
        std::function<void()> leave;
    } cases[] = {
        {"Restart", [this] { pc().Restart(); }},
        {"QuitRace, then another race", [this] {
             pc().QuitRace();
             Frames(2);
             ASSERT_EQ(rt.scenes().activeName(), "MenuRaces");
             Load(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Load(1);
        pc().PauseButton();
        Frames(1);
        ASSERT_TRUE(Paused());
        c.leave();
        Frames(2);
        ASSERT_EQ(rt.scenes().activeName(), "TestCircuit");
        car = rt.scenes().active().FindSystem<RaceParts>()->player;
        EXPECT_EQ(TimeScale(), 1) << "a running race";
        EXPECT_FALSE(Paused());
        const float clock = car->raceClock();
        Frames(3);
        EXPECT_GT(car->raceClock(), clock);
        pc().PauseButton();
        Frames(1);
        EXPECT_TRUE(Paused()) << "the first tap pauses";
        EXPECT_EQ(TimeScale(), 0);
    }
}

TEST_F(PauseMenu, AnOnlineRaceShowsItsOwnMenuAndGoesOn) {
    Load(5);
    pc().PauseButton();
    Frames(1);
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(pc().pauseMenuMultiplayer->activeSelf());
    EXPECT_FALSE(pc().pauseMenu->activeSelf());
    EXPECT_EQ(TimeScale(), 1);
    const double clock = rt.time().time;
    Frames(5);
    EXPECT_GT(rt.time().time, clock) << "the race goes on";
    rt.time().timeScale = 0;  // whatever froze it, resuming with the car set runs it again
    pc().Resume();
    EXPECT_EQ(TimeScale(), 1);
    EXPECT_FALSE(pc().pauseMenuMultiplayer->activeSelf());
    EXPECT_TRUE(pc().pause->activeSelf());
    pc().QuitMultiplayer();
    EXPECT_TRUE(pc().GetNetworkStatus());
}

TEST_F(PauseMenu, TheDamageBarShowsTheDamageTakenByItsThresholds) {
    prefs.SetInt(prefkeys::kDamage, 1);
    enum Fill { kLow, kMedium, kHard };
    struct Case {
        int hits;  // 2.5 each
        Fill fill;
        bool box;
    } cases[] = {
        {0, kLow, false},     {19, kLow, false},     // 47.5
        {20, kMedium, false},                        // exactly 50
        {29, kMedium, false},                        // 72.5
        {30, kHard, true},                           // exactly 75
        {36, kHard, true},                           // 90, the most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hits);
        Load(2);
        for (int i = 0; i < c.hits; ++i) Enter("S1");  // an untagged gate is a hit
        Frames(1);
        const Sprite fills[] = {pc().lowDamage, pc().mediumDamage, pc().hardDamage};
        EXPECT_EQ(pc().damageIndicator->value(), 2.5f * static_cast<float>(c.hits));
        EXPECT_FLOAT_EQ(pc().fill->fillAmount, 2.5f * static_cast<float>(c.hits) / 90);
        EXPECT_EQ(pc().fill->sprite, fills[c.fill]);
        EXPECT_EQ(pc().boxMessage->activeSelf(), c.box);
    }
    Enter("PIT-BOX");  // serviced
    Frames(1);
    EXPECT_EQ(pc().fill->sprite, pc().lowDamage);
    EXPECT_FALSE(pc().boxMessage->activeSelf());
}

TEST_F(PauseMenu, TheDrsButtonFollowsTheZoneAndOpensOnlyInIt) {
    Load(2);
    Button& drs = *pc().buttonDRS;
    pc().DRSOn();
    Frames(1);
    EXPECT_FALSE(car->getStateDRS()) << "no zone, no DRS";
    EXPECT_EQ(drs.sprite, pc().drsNotAvailable);
    Enter("DRS-IN");
    Frames(1);
    EXPECT_EQ(drs.sprite, pc().drsAvailableSprite);
    drs.Click();
    EXPECT_TRUE(car->getStateDRS());
    Frames(1);
    EXPECT_EQ(drs.sprite, pc().drsON);
    Enter("DRS-OUT");  // leaving the zone with DRS open
    Frames(1);
    EXPECT_EQ(drs.sprite, pc().drsNotAvailable) << "in the next frame";
    EXPECT_FALSE(car->getStateDRS());
    Enter("DRS-IN");
    Frames(1);
    Tap(buttons::kDrs);
    EXPECT_TRUE(car->getStateDRS()) << "the DRS key";
}

TEST_F(PauseMenu, KeysPauseOncePerPressAndLeaveAMenusOwnPressAlone) {
    UiNavigator nav;
    rt.AddHook(FramePhase::Input, [&] { nav.Update(rt.scenes(), Input(), 1.0f / 60); });
    Load(1);
    Tap(buttons::kSubmit);  // a pad's A, which also throttles
    EXPECT_FALSE(Paused()) << "the race display's buttons never take the focus";
    Input().SetButton(buttons::kPause, true);
    Frames(5);  // held: one press
    EXPECT_TRUE(Paused());
    Input().SetButton(buttons::kPause, false);
    Frames(1);
    Tap(buttons::kPause);
    EXPECT_FALSE(Paused()) << "the key resumes too";

    // Escape is the menu's way back and the pause key at once: the menu resumes, and the key
    // does not pause again.
    Tap(buttons::kPause);
    ASSERT_TRUE(Paused());
    Input().SetButton(buttons::kCancel, true);
    Input().SetButton(buttons::kPause, true);
    Frames(1);
    Input().SetButton(buttons::kCancel, false);
    Input().SetButton(buttons::kPause, false);
    Frames(3);
    EXPECT_FALSE(Paused());
    EXPECT_EQ(TimeScale(), 1);

    // In the options panel the same press goes back to the pause menu and no further.
    Tap(buttons::kPause);
    pc().Options();
    Frames(1);
    EXPECT_FALSE(pc().pauseMenu->activeSelf()) << "the panel takes the menu's place";
    Input().SetButton(buttons::kCancel, true);
    Input().SetButton(buttons::kPause, true);
    Frames(1);
    Input().SetButton(buttons::kCancel, false);
    Input().SetButton(buttons::kPause, false);
    Frames(2);
    EXPECT_FALSE(pc().optionsPanel->activeSelf());
    EXPECT_TRUE(Paused()) << "still paused";
    EXPECT_TRUE(pc().pauseMenu->activeSelf()) << "the pause menu is back";

    // A pad's B is only the way back: it resumes from the menu.
    Tap(buttons::kCancel);
    EXPECT_FALSE(Paused());
}

TEST_F(PauseMenu, LosingTheFocusLeavesTheRacePausedAndTheFinishScreenAlone) {
    Load(1);
    pc().PauseIfRunning();
    Frames(1);
    EXPECT_TRUE(Paused());
    pc().PauseButton();  // a tap to resume in the same frame as the focus went
    pc().PauseIfRunning();
    Frames(1);
    EXPECT_TRUE(Paused()) << "stays paused";

    // The finish screen froze the race: the key does not open the pause menu over it.
    pc().Resume();
    rt.time().timeScale = 0;
    Tap(buttons::kPause);
    EXPECT_FALSE(Paused());
}

}  // namespace
}  // namespace torvex
