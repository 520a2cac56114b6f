#pragma once
// A race on the test circuit without a window: in-memory preferences, the scene loaded,
// the player's car at hand, and input set by code.

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/collider.h"
#include "platform/prefs/keys.h"
#include "platform/prefs/player_prefs.h"
#include "race/dot_truck_controller.h"
#include "scenes/scenes.h"

namespace torvex::testing {

class CircuitContext : public ::testing::Test {
protected:
    PreferenceStore prefs = PreferenceStore::InMemory();
    ScopedPlayerPrefs usePrefs{prefs};
    Runtime rt;
    Dot_Truck_Controller* car = nullptr;

    void SetUp() override {
        Input().Reset();
        RegisterScenes(rt.scenes());
    }
    void TearDown() override { Input().Reset(); }

    /// Stores the race mode as the menus would, loads the circuit and runs its first frame
    /// (where the scene starts).
    void Load(int raceType = 1, int laps = 3) {
        prefs.SetInt(prefkeys::kTipoCarrera, raceType);
        prefs.SetInt(prefkeys::kLaps, laps);
        ASSERT_TRUE(rt.scenes().LoadSceneNow("TestCircuit"));
        car = rt.scenes().Find("Torvex2018")->GetComponent<Dot_Truck_Controller>();
        ASSERT_NE(car, nullptr);
        rt.RunFrames(1);
    }
    GameObject& Object(const char* name) {
        GameObject* g = rt.scenes().Find(name);
        EXPECT_NE(g, nullptr) << name;
        return *g;
    }
    /// The car's collider meets a gate, as the physics step would report it.
    void Enter(const char* gate) { car->OnTriggerEnter(*Object(gate).GetComponent<Collider>()); }
    void Frames(long n) { rt.RunFrames(n); }
    void Seconds(double s) { rt.RunSeconds(s); }
    static void Hold(std::string_view axis, float value) { Input().SetAxis(axis, value); }
};

}  // namespace torvex::testing
