// The splash, the main menu, the mode menu and the screens still to come.

#include <gtest/gtest.h>

#include <set>

#include "core/prefs_keys.h"
#include "frontend/menu_context.h"
#include "frontend/music.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/app.h"

namespace torvex {
namespace {

// Presses the menus' handlers through the UiDriver and checks the outcome in the active scene's
// name, the stored prefs, the music's state and the URLs handed to App. Tests of the main menu get
// there through ToMainMenu, while the mode menu is loaded directly and given a frame before a
// handler is pressed. The URL opener and the quit request are held by App, not the fixture, so the
// test that uses them also puts them back.
class Menus : public testing::MenuContext {};

TEST_F(Menus, TheSplashGivesWayToTheMainMenuJustAfterTwoSeconds) {
    ui.Start();
    // 1.95 s is still the splash and 0.1 s more makes 2.05 s, which pins the change between the
    // two.
    ui.Wait(1.95);
    EXPECT_EQ(rt.scenes().activeName(), "Splash");
    ui.Wait(0.1);
    EXPECT_EQ(rt.scenes().activeName(), "MainMenu");
}

TEST_F(Menus, TheMusicIsHeardOnlyWhileSoundIsOn) {
    ToMainMenu();
    GameObject* music = rt.scenes().Find("Music");
    ASSERT_NE(music, nullptr);
    AudioSource* source = music->GetComponent<AudioSource>();
    struct Case {
        int sound;  // -1: no key
        bool heard;
    } cases[] = {{-1, false}, {0, false}, {2, false}, {1, true}, {0, false}};
    // The cases share one music object and run in order, so the closing 0 shows that sound can be
    // turned off again after 1 turned it on.
    for (const auto& c : cases) {
        if (c.sound < 0) prefs.DeleteKey(prefkeys::kSound);
        else prefs.SetInt(prefkeys::kSound, c.sound);
        Frames(1);
        EXPECT_EQ(source->enabled, c.heard) << c.sound;
        EXPECT_TRUE(music->GetComponent<Music>()->GetIsPlaying()) << "playing all along, only unheard";
    }
}

TEST_F(Menus, TheModeMenuStoresTheModeAndGoesOn) {
    struct Case {
        const char* press;
        int raceType;  // 0: left as it was (5 before the press)
        int laps;      // 0: left as it was (7)
        const char* next;
    } cases[] = {
        {"Race", 1, 0, "SelectCar"},
        {"TimeTrial", 2, 9999, "SelectCar"},
        {"Championship", 3, 3, "Championship"},
        {"Multiplayer", 0, 9999, "MenuMulti"},
        {"Back", 0, 0, "MainMenu"},
    };
    for (const auto& c : cases) {
        prefs.DeleteAll();
        // No row expects 5 or 7, so an untouched key can be told from a written one: Multiplayer
        // writes 9999 laps but leaves the type at 5.
        prefs.SetInt(prefkeys::kTipoCarrera, 5);
        prefs.SetInt(prefkeys::kLaps, 7);
        ui.Start();
        rt.scenes().LoadSceneNow("MenuRaces");
        Frames(1);
        ASSERT_TRUE(ui.Press(c.press));
        EXPECT_EQ(prefs.GetInt(prefkeys::kTipoCarrera), c.raceType ? c.raceType : 5) << c.press;
        EXPECT_EQ(prefs.GetInt(prefkeys::kLaps), c.laps ? c.laps : 7) << c.press;
        EXPECT_EQ(rt.scenes().activeName(), c.next) << c.press;
    }
}

TEST_F(Menus, TheMainMenuPlaysQuitsAndOpensTheMakersPages) {
    std::vector<std::string> opened;
    App::SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    ToMainMenu();
    for (const char* link : {"Instagram", "Facebook", "Twitter", "Discord"}) ASSERT_TRUE(ui.Press(link));
    App::SetUrlOpener(nullptr);
    ASSERT_EQ(opened.size(), 4u);
    for (const auto& url : opened) EXPECT_TRUE(url.starts_with("https://")) << url;
    // A set drops duplicates, so a size of four means no two buttons share a page.
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()).size(), 4u) << "four pages";
    ASSERT_TRUE(ui.Press("Quit"));
    EXPECT_TRUE(App::quitRequested());
    App::ResetQuit();
    ASSERT_TRUE(ui.Press("Play"));
    EXPECT_EQ(rt.scenes().activeName(), "MenuRaces");
}

}  // namespace
}  // namespace torvex
