// Whole journeys through the screens, from the splash, as a player makes them.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ai/car_engine.h"
#include "core/prefs_keys.h"
#include "frontend/menu_races.h"
#include "frontend/music.h"
#include "frontend/select.h"
#include "frontend/select_circuit.h"
#include "platform/input/virtual_input.h"
#include "platform/render/livery.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "race/lap_time_text.h"
#include "scenes/race_kit.h"
#include "standings/race_rules.h"
#include "frontend/menu_context.h"

namespace torvex {
namespace {

// These tests go from scene to scene by button presses alone and use the prefs as the thread
// between the screens: what one screen stores, the next must act on. Screen and RaceParts
// references belong to the current scene and are fetched again after each change.
class Journey : public testing::MenuContext {
protected:
    int MusicObjects() {
        int n = 0;
        // Music outlives a scene change, so it may sit among the kept objects as well as in the
        // active scene; looking in one place would miss it or a second copy.
        for (Scene* s : {&rt.scenes().active(), &rt.scenes().kept()})
            for (const auto& g : s->objects()) n += !g->destroyed() && g->GetComponent<Music>() != nullptr;
        return n;
    }
};

TEST_F(Journey, AFreshStoreRacesBuysWithExactlyThePriceAndRacesInTheNewCar) {
    ToMainMenu();
    Press({"Play", "Race"});
    ASSERT_TRUE(ui.Expect("SelectCar"));
    EXPECT_EQ(Screen<Select>().shownCar(), 1);
    EXPECT_EQ(Screen<Select>().balance(), 0);
    Press({"GetGift"});  // 1000 coins, once
    EXPECT_FALSE(Offers("GetGift"));
    // Seven steps from car 1 lead to car 8, whose price is entry 7 because prices count from 0.
    // The gift of 1000 is spent to the last coin.
    for (int i = 0; i < 7; ++i) Press({"NextCar"});
    ASSERT_EQ(Screen<Select>().shownCar(), 8);
    ASSERT_EQ(Select::CarPrices()[7], 1000);
    ASSERT_TRUE(Offers("Buy"));
    Press({"Buy"});
    EXPECT_EQ(Screen<Select>().balance(), 0) << "exactly the price";
    EXPECT_FALSE(Offers("Buy"));
    EXPECT_EQ(prefs.GetInt(prefkeys::CarBuyKey(7)), 1);
    // The first Next leaves the garage for circuit selection and the second starts the race there,
    // on circuit 1.
    Press({"Next", "Next"});
    ASSERT_TRUE(ui.Expect("Australia"));
    const RaceParts* race = rt.scenes().active().FindSystem<RaceParts>();
    EXPECT_EQ(race->player->GetComponent<LiveryRenderer>()->livery, 7) << "the race wears car 8's livery";
    ASSERT_TRUE(ui.Race());
    ASSERT_TRUE(race->finish->shown());
    const int place = race->player->getPosition();
    // The balance was 0 before the race, so what is stored now is the prize for this place and
    // nothing else.
    EXPECT_EQ(prefs.GetInt(prefkeys::kCoins), CoinsFor(place)) << "place " << place;
    Press({"MainMenu"});
    ASSERT_TRUE(ui.Expect("MenuRaces"));
    // The recorded path shows that no scene was loaded twice on the way or slipped in between, and
    // that the race ends in the mode menu.
    EXPECT_EQ(ui.scenes(), (std::vector<std::string>{"Splash", "MainMenu", "MenuRaces", "SelectCar", "SelectCircuit",
                                                     "Australia", "MenuRaces"}));
}

TEST_F(Journey, ATimeTrialOffersNoLapsOrDifficultyAndRunsWithoutAnEnd) {
    ToMainMenu();
    Press({"Play", "TimeTrial"});
    EXPECT_EQ(prefs.GetInt(prefkeys::kTipoCarrera), 2);
    // The mode menu writes 9999 at first; circuit selection replaces it with its own endless
    // entry, 999 at index 4, when the race is started.
    EXPECT_EQ(prefs.GetInt(prefkeys::kLaps), 9999);
    Press({"Next"});
    ASSERT_TRUE(ui.Expect("SelectCircuit"));
    for (const char* h : {"AscLaps", "DescLaps"}) EXPECT_FALSE(Offers(h)) << h;
    EXPECT_FALSE(Screen<SelectCircuit>().lapsImage->visible());
    EXPECT_FALSE(Screen<SelectCircuit>().difficultyImage->visible());
    Press({"NextCircuit", "Next"});
    ASSERT_TRUE(ui.Expect("Barhein"));
    EXPECT_EQ(prefs.GetInt(prefkeys::kLaps), 999);
    EXPECT_EQ(prefs.GetInt(prefkeys::kLapsInt), 4);
    EXPECT_EQ(prefs.GetInt(prefkeys::kCircuit), 2);
    const RaceParts* race = rt.scenes().active().FindSystem<RaceParts>();
    // The opponents are still in the scene in a time trial, but switched off.
    for (GameObject* o : race->opponents) EXPECT_FALSE(o->activeSelf());
}

TEST_F(Journey, AfterDeletingEverythingTheGameIsAFreshInstall) {
    // Each value differs from what a fresh store gives, so anything that survived the deletion
    // would show on one of the screens below.
    prefs.SetInt(prefkeys::kCoins, 5000);
    prefs.SetInt(prefkeys::kSkin, 12);
    prefs.SetString(prefkeys::kOneYear2019, prefkeys::kOneYear2019);
    prefs.SetInt(prefkeys::kCircuit, 9);
    prefs.SetInt(prefkeys::kLapsInt, 3);
    prefs.SetInt(prefkeys::kDifficulty, 3);
    ToMainMenu();
    Press({"DeleteAllDate"});
    EXPECT_TRUE(prefs.Entries().empty());
    ASSERT_TRUE(ui.Expect("MainMenu")) << "the menu stays";
    Press({"Play", "Race"});
    EXPECT_EQ(Screen<Select>().shownCar(), 1);
    EXPECT_EQ(Screen<Select>().balance(), 0);
    // With its marker deleted, the gift can be taken again.
    EXPECT_TRUE(Offers("GetGift"));
    Press({"Next"});
    const SelectCircuit& circuits = Screen<SelectCircuit>();
    EXPECT_EQ(circuits.shownCircuit(), 1);
    EXPECT_EQ(SelectCircuit::kLaps[static_cast<size_t>(circuits.lapsIndex())], 3);
    EXPECT_EQ(circuits.difficulty(), 1);
}

TEST_F(Journey, TheMenusKeepExactlyOneMusicAndPlayItAgainAfterARace) {
    ToMainMenu();
    EXPECT_EQ(MusicObjects(), 1);
    // Coming back to the main menu again and again must not add another music object to the one
    // that was kept.
    Press({"Play", "Back", "Play", "Back", "Play"});
    EXPECT_EQ(MusicObjects(), 1);
    Press({"Back", "Options", "Back"});
    ASSERT_TRUE(ui.Expect("MainMenu"));
    EXPECT_EQ(MusicObjects(), 1);
    Press({"Play", "Race", "Next", "Next"});
    // The lookup starts from an object in the race scene, yet has to find the music that came from
    // the menus.
    Music* music = Music::Find(*rt.scenes().active().FindSystem<RaceParts>()->player);
    ASSERT_NE(music, nullptr) << "kept through the race";
    EXPECT_FALSE(music->GetIsPlaying()) << "paused for the race";
    ASSERT_TRUE(ui.Race());
    Press({"MainMenu"});
    ASSERT_TRUE(ui.Expect("MenuRaces"));
    EXPECT_EQ(MusicObjects(), 1);
    EXPECT_TRUE(Music::Find(Screen<MenuRaces>())->GetIsPlaying()) << "the mode menu plays it again";
}

TEST_F(Journey, TheFinishScreenListsTheFiveCarsWithTheirPlacesLapsAndBestLaps) {
    ToMainMenu();
    // DescLaps takes the default of three laps down to one, and the player's lap count at the end
    // confirms it.
    Press({"Play", "Race", "Next", "DescLaps", "Next"});  // one lap
    ASSERT_TRUE(ui.Expect("Australia"));
    const RaceParts* race = rt.scenes().active().FindSystem<RaceParts>();
    ASSERT_TRUE(ui.Race());
    const FinishRace& finish = *race->finish;
    ASSERT_TRUE(finish.shown());
    EXPECT_TRUE(finish.coinIcon->visible());
    ASSERT_EQ(finish.results.size(), 5u);
    // Each car's row: its name, laps and best lap as the car itself has them.
    std::map<std::string, std::pair<int, float>> cars = {
        {"You", {race->player->GetLaps(), race->player->bestLap()}}};
    // The order matters: opponent i is expected to appear in the table under names[i].
    const char* names[] = {"Tiko", "Rovan", "Bexo", "Quen"};
    for (size_t i = 0; i < 4; ++i) {
        const auto* ai = race->opponents[i]->GetComponent<CarEngine>();
        cars[names[i]] = {ai->GetLaps(), ai->bestLap()};
    }
    // Five rows could still name one driver twice; the set then ends with fewer than five entries.
    std::set<std::string> listed;
    for (size_t row = 0; row < 5; ++row) {
        const ResultRow& r = finish.results[row];
        SCOPED_TRACE(r.driver->text);
        EXPECT_EQ(r.place->text, std::to_string(row + 1)) << "in finishing order";
        // This has to come before the lookup by name, since operator[] on a map would add an empty
        // entry for an unknown driver.
        ASSERT_TRUE(cars.contains(r.driver->text));
        listed.insert(r.driver->text);
        const auto [laps, best] = cars[r.driver->text];
        EXPECT_EQ(r.laps->text, std::to_string(laps));
        // A car without a finished lap has no best lap to show, so its row carries a dash.
        EXPECT_EQ(r.best->text, laps > 0 ? LapTimeText(best) : "-");
    }
    EXPECT_EQ(listed.size(), 5u);
    // Places count from 1 and rows from 0, so a player in third place must be in row 2.
    EXPECT_EQ(finish.results[static_cast<size_t>(race->player->getPosition() - 1)].driver->text, "You")
        << "the player on the place shown above the table";
    EXPECT_EQ(race->player->GetLaps(), 1);
}

TEST_F(Journey, InARaceThePlayerPausesSwitchesToTiltAndTheNoseCameraAndDrivesOnByTilt) {
    ToMainMenu();
    Press({"Play", "Race", "Next", "Next"});
    ASSERT_TRUE(ui.Expect("Australia"));
    Dot_Truck_Controller* car = rt.scenes().active().FindSystem<RaceParts>()->player;
    ASSERT_FALSE(car->tiltSteering());
    ui.Wait(1);

    Press({"PauseButton"});
    // The pause works by stopping game time; Resume must set the scale back to 1, or the driving
    // below would never advance.
    EXPECT_EQ(rt.time().timeScale, 0);
    EXPECT_TRUE(Offers("Resume"));
    for (const char* h : {"PauseButton", "DRSOn", "SetRestartButton"})
        EXPECT_FALSE(Offers(h)) << h << ": the race display's buttons hide while paused";
    Press({"Options"});
    EXPECT_FALSE(Offers("Resume")) << "the panel takes the menu's place";
    Press({"SelectCam3", "SelectGyro"});
    EXPECT_TRUE(car->c3->activeSelf());
    EXPECT_FALSE(car->c1->activeSelf());
    EXPECT_TRUE(car->tiltSteering());
    // Back closes the options panel and brings the pause menu up again, where Resume is found.
    Press({"Back", "Resume"});
    EXPECT_EQ(rt.time().timeScale, 1);
    EXPECT_EQ(prefs.GetInt(prefkeys::kCamera), 3);
    EXPECT_EQ(prefs.GetString(prefkeys::kControls), "Gyro");

    // Steering now follows the tilt, and the buttons' steering steps no more.
    Input().SetAcceleration({0.5f, 0, -0.866f});
    // The steering buttons are held fully over at the same time as the tilt. If they still
    // counted, the angle would move away from the half lock that a sideways tilt of 0.5 gives.
    testing::GameWorld::Hold(axes::kHorizontal, 1);
    ui.Wait(0.2);
    EXPECT_FLOAT_EQ(car->steeringAngle(), 0.5f * car->maxSteeringAngle);

    // The next race starts as chosen.
    Press({"PauseButton", "QuitRace", "Race", "Next", "Next"});
    ASSERT_TRUE(ui.Expect("Australia"));
    car = rt.scenes().active().FindSystem<RaceParts>()->player;
    EXPECT_TRUE(car->tiltSteering());
    EXPECT_TRUE(car->c3->activeSelf());
}

}  // namespace
}  // namespace torvex
