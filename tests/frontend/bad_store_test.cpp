// A damaged or hand-edited store: every screen opens in a sound state and loses nothing else.
// The option keys are tried through the options screen, a race and its options panel.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>

#include "core/prefs_keys.h"
#include "frontend/menu_context.h"
#include "frontend/options.h"
#include "platform/prefs/temp_dir.h"
#include "race/dot_truck_controller.h"
#include "frontend/select.h"
#include "frontend/select_circuit.h"
#include "scenes/race_kit.h"

namespace torvex {
namespace {

// Adds nothing to its base; it gives these tests a suite name of their own.
class BadStore : public testing::MenuContext {};

TEST_F(BadStore, EveryScreenOpensSoundly) {
    struct Case {
        const char* what;
        std::function<void(PreferenceStore&)> spoil;
    } cases[] = {
        {"Skin 0", [](PreferenceStore& p) { p.SetInt(prefkeys::kSkin, 0); }},
        {"Skin 54", [](PreferenceStore& p) { p.SetInt(prefkeys::kSkin, 54); }},
        {"Skin -1", [](PreferenceStore& p) { p.SetInt(prefkeys::kSkin, -1); }},
        {"Skin a string", [](PreferenceStore& p) { p.SetString(prefkeys::kSkin, "seven"); }},
        {"Circuit 30", [](PreferenceStore& p) { p.SetInt(prefkeys::kCircuit, 30); }},
        {"Circuit -4", [](PreferenceStore& p) { p.SetInt(prefkeys::kCircuit, -4); }},
        {"LapsInt 9", [](PreferenceStore& p) { p.SetInt(prefkeys::kLapsInt, 9); }},
        {"Difficulty -5", [](PreferenceStore& p) { p.SetInt(prefkeys::kDifficulty, -5); }},
        {"Coins a string", [](PreferenceStore& p) { p.SetString(prefkeys::kCoins, "lots"); }},
        {"a CarBuy a float", [](PreferenceStore& p) { p.SetFloat(prefkeys::CarBuyKey(7), 1.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an emptied store, so a key spoiled by one cannot reach the next.
        prefs.DeleteAll();
        prefs.SetInt(prefkeys::kTipoCarrera, 1);
        prefs.SetInt(prefkeys::kFecha, 9);  // unrelated: must survive
        // Spoiled after the sound values are set and before any screen opens, so the screens meet
        // the bad value on their first read.
        c.spoil(prefs);
        ToMainMenu();
        ASSERT_TRUE(ui.Press("Play"));
        ASSERT_TRUE(ui.Press("Race"));
        ASSERT_TRUE(ui.Expect("SelectCar"));
        const Select& garage = Screen<Select>();
        EXPECT_GE(garage.shownCar(), 1);
        EXPECT_LE(garage.shownCar(), Select::kCars);
        // The text "lots" under the coins key must still give a usable number.
        EXPECT_GE(garage.balance(), 0);
        ASSERT_TRUE(ui.Press("Next"));
        // Next leaves the garage only with an owned car on show, and a mended value may land on
        // another one. The walk to car 1 relies on NextCar coming round from the last car to the
        // first; a failed press ends the test and so the loop.
        if (rt.scenes().activeName() == "SelectCar") {  // a car not owned on show: pick car 1
            while (Screen<Select>().shownCar() != 1) ASSERT_TRUE(ui.Press("NextCar"));
            ASSERT_TRUE(ui.Press("Next"));
        }
        ASSERT_TRUE(ui.Expect("SelectCircuit"));
        const SelectCircuit& circuits = Screen<SelectCircuit>();
        EXPECT_GE(circuits.shownCircuit(), 1);
        EXPECT_LE(circuits.shownCircuit(), 29);
        EXPECT_FALSE(circuits.circuitImage->sprite.name.empty());
        // The laps choice is an index from 0 to 3, while the difficulty counts from 1 to 3, so a
        // stored 9 and a stored -5 both have to be brought into range.
        EXPECT_GE(circuits.lapsIndex(), 0);
        EXPECT_LE(circuits.lapsIndex(), 3);
        EXPECT_GE(circuits.difficulty(), 1);
        EXPECT_LE(circuits.difficulty(), 3);
        ASSERT_TRUE(ui.Press("Next"));
        // RaceParts is present only if a race was really built. The circuit's name is left open,
        // as a spoiled choice may lead to any of them.
        EXPECT_TRUE(rt.scenes().active().FindSystem<RaceParts>()) << "a race, on " << rt.scenes().activeName();
        EXPECT_EQ(prefs.GetInt(prefkeys::kFecha), 9);
    }
}

/// Exactly one of the objects shown.
bool OneShown(std::initializer_list<const GameObject*> objects) {
    int n = 0;
    // A null pointer counts as not shown, and so does an object hidden by its parent. Each true
    // adds 1, so two marks at once fail just as none does.
    for (const GameObject* g : objects) n += g && g->activeInHierarchy();
    return n == 1;
}

/// The options as they open: one camera and one steering method marked, a caption that is a
/// number or nothing, a slider on a number.
void ExpectSoundOptions(const Options& o) {
    EXPECT_TRUE(OneShown({o.checkCam1, o.checkCam2, o.checkCam3, o.checkCam4})) << "one camera marked";
    EXPECT_TRUE(OneShown({o.checkTouch, o.checkGyro})) << "one steering method marked";
    // isfinite is false for NaN as well as for both infinities.
    EXPECT_TRUE(std::isfinite(o.sliderSteeringRate->value()));
    EXPECT_TRUE(std::isfinite(o.steeringRate()));
    // A search within the text, so "-inf" is caught too.
    for (const char* bad : {"nan", "inf"}) EXPECT_EQ(o.textSteeringRate->text.find(bad), std::string::npos);
}

TEST_F(BadStore, TheOptionsAndARaceOpenSoundlyWhateverTheOptionKeysHold) {
    const std::string longText(300, 'x');
    // Infinities only in a file written by hand: the store writes none.
    auto infinite = [](std::string_view key, const char* value) {
        // The number goes in unquoted, so SQLite reads 9e999 as a numeric literal beyond the range
        // of a double and stores infinity. The upsert replaces the row whether or not the key was
        // there.
        return "INSERT INTO prefs (key, type, value) VALUES ('" + std::string(key) + "', 'float', " + value +
               ") ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
    };
    struct Case {
        const char* what;
        std::function<void(PreferenceStore&)> spoil;
        std::string sql;        // run on the store's file instead, when not empty
        // True for any stored Controls other than "Touch", even an empty text or an int; false
        // where the key was never set, as in the Camera cases.
        bool tilt;              // the steering the car takes from it
        std::string_view kept;  // a spoiled key nobody has reason to write: it stays as it was
    } cases[] = {
        {"Camera 9", [](PreferenceStore& p) { p.SetInt(prefkeys::kCamera, 9); }, "", false, prefkeys::kCamera},
        {"Camera a string", [](PreferenceStore& p) { p.SetString(prefkeys::kCamera, "nose"); }, "", false,
         prefkeys::kCamera},
        {"Controls empty", [](PreferenceStore& p) { p.SetString(prefkeys::kControls, ""); }, "", true,
         prefkeys::kControls},
        {"Controls of 300 characters", [&](PreferenceStore& p) { p.SetString(prefkeys::kControls, longText); }, "",
         true, prefkeys::kControls},
        {"Controls an int", [](PreferenceStore& p) { p.SetInt(prefkeys::kControls, 1); }, "", true,
         prefkeys::kControls},
        {"Damage a string", [](PreferenceStore& p) { p.SetString(prefkeys::kDamage, "yes"); }, "", false,
         prefkeys::kDamage},
        {"SteeringRateTouch infinite", [](PreferenceStore& p) { p.SetString(prefkeys::kControls, "Touch"); },
         infinite(prefkeys::kSteeringRateTouch, "9e999"), false, prefkeys::kControls},
        {"SteeringRateGyro minus infinite", [](PreferenceStore& p) { p.SetString(prefkeys::kControls, "Gyro"); },
         infinite(prefkeys::kSteeringRateGyro, "-9e999"), true, prefkeys::kControls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the store, so it is destroyed after it and the directory goes only once
        // the file is closed.
        test::TempDir dir;
        const std::string path = dir.File("prefs.db");
        PreferenceStore store = c.sql.empty() ? PreferenceStore::InMemory() : test::OpenStore(path);
        store.SetInt(prefkeys::kFecha, 9);  // unrelated: must survive
        // Runs for every case. Those with SQL use it to choose the steering method whose rate is
        // then made infinite.
        c.spoil(store);
        if (!c.sql.empty()) {
            store = PreferenceStore::InMemory();  // closes the file
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            // An expectation, not an assertion, so that a failure still reaches the close below.
            EXPECT_EQ(sqlite3_exec(db, c.sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            sqlite3_close(db);
            // Reopened only after the raw connection is closed, so the store reads the finished
            // change.
            store = test::OpenStore(path);
        }
        // Taken after both kinds of spoiling, so it holds the bad value itself.
        const auto before = store.Find(c.kept);
        // From here to the end of the pass the game works on `store` and not on the fixture's own.
        // Declared after it, so it lets go first.
        ScopedPlayerPrefs use(store);

        ToMainMenu();
        ASSERT_TRUE(ui.Press("Options"));
        ExpectSoundOptions(Screen<Options>());
        // Opening and leaving without a choice must not write a mended value back.
        ASSERT_TRUE(ui.Press("Back"));
        ASSERT_TRUE(ui.Expect("MainMenu"));

        // The first Next leaves the garage, the second the circuit screen.
        for (const char* h : {"Play", "Race", "Next", "Next"}) ASSERT_TRUE(ui.Press(h)) << h;
        const RaceParts* race = rt.scenes().active().FindSystem<RaceParts>();
        ASSERT_NE(race, nullptr);
        Dot_Truck_Controller* car = race->player;
        EXPECT_EQ(car->tiltSteering(), c.tilt);
        ASSERT_TRUE(ui.Press("PauseButton"));
        ASSERT_TRUE(ui.Press("Options"));
        ExpectSoundOptions(*race->options);
        EXPECT_TRUE(OneShown({car->c1, car->c2, car->c3, car->c4})) << "the panel shows the race through one camera";
        ASSERT_TRUE(ui.Press("Back"));
        ASSERT_TRUE(ui.Press("Resume"));
        // A second of driving lets the stored rate into the steering: an infinite rate multiplied
        // by a zero input would give NaN, which the next check catches.
        ui.Wait(1);
        EXPECT_TRUE(std::isfinite(car->steeringAngle()));
        EXPECT_EQ(store.GetInt(prefkeys::kFecha), 9);
        const auto after = store.Find(c.kept);
        // Also fails if the key was removed, and guards the two reads below.
        ASSERT_TRUE(before && after);
        EXPECT_EQ(before->value, after->value) << "left as it was: nobody chose another";
    }
}

}  // namespace
}  // namespace torvex
