// A damaged or hand-edited store: every screen opens in a sound state and loses nothing else.

#include <gtest/gtest.h>

#include <functional>

#include "core/prefs_keys.h"
#include "frontend/menu_context.h"
#include "frontend/select.h"
#include "frontend/select_circuit.h"
#include "scenes/race_kit.h"

namespace torvex {
namespace {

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
        prefs.DeleteAll();
        prefs.SetInt(prefkeys::kTipoCarrera, 1);
        prefs.SetInt(prefkeys::kFecha, 9);  // unrelated: must survive
        c.spoil(prefs);
        ToMainMenu();
        ASSERT_TRUE(ui.Press("Play"));
        ASSERT_TRUE(ui.Press("Race"));
        ASSERT_TRUE(ui.Expect("SelectCar"));
        const Select& garage = Screen<Select>();
        EXPECT_GE(garage.shownCar(), 1);
        EXPECT_LE(garage.shownCar(), Select::kCars);
        EXPECT_GE(garage.balance(), 0);
        ASSERT_TRUE(ui.Press("Next"));
        if (rt.scenes().activeName() == "SelectCar") {  // a car not owned on show: pick car 1
            while (Screen<Select>().shownCar() != 1) ASSERT_TRUE(ui.Press("NextCar"));
            ASSERT_TRUE(ui.Press("Next"));
        }
        ASSERT_TRUE(ui.Expect("SelectCircuit"));
        const SelectCircuit& circuits = Screen<SelectCircuit>();
        EXPECT_GE(circuits.shownCircuit(), 1);
        EXPECT_LE(circuits.shownCircuit(), 29);
        EXPECT_FALSE(circuits.circuitImage->sprite.name.empty());
        EXPECT_GE(circuits.lapsIndex(), 0);
        EXPECT_LE(circuits.lapsIndex(), 3);
        EXPECT_GE(circuits.difficulty(), 1);
        EXPECT_LE(circuits.difficulty(), 3);
        ASSERT_TRUE(ui.Press("Next"));
        EXPECT_TRUE(rt.scenes().active().FindSystem<RaceParts>()) << "a race, on " << rt.scenes().activeName();
        EXPECT_EQ(prefs.GetInt(prefkeys::kFecha), 9);
    }
}

}  // namespace
}  // namespace torvex
