#pragma once
// A race on the test circuit without a window: the game's context (game_context.h), the scene
// loaded as the menus would have set it up, the player's car at hand, input set by code.

#include "core/prefs_keys.h"
#include "platform/physics/collider.h"
#include "race/dot_truck_controller.h"
#include "scenes/race_kit.h"
#include "support/game_context.h"

namespace torvex::testing {

class CircuitContext : public GameContext {
protected:
    Dot_Truck_Controller* car = nullptr;

    /// Stores the race mode as the menus would, loads the circuit and runs its first frame
    /// (where the scene starts).
    void Load(int raceType = 1, int laps = 3) {
        prefs.SetInt(prefkeys::kTipoCarrera, raceType);
        prefs.SetInt(prefkeys::kLaps, laps);
        GameWorld::Load("TestCircuit", 0);
        const RaceParts* race = rt.scenes().active().FindSystem<RaceParts>();
        ASSERT_NE(race, nullptr);
        car = race->player;
        rt.RunFrames(1);
    }
    /// The car's collider meets a gate, as the physics step would report it.
    void Enter(std::string_view gate) { car->OnTriggerEnter(*Object(gate).GetComponent<Collider>()); }
};

}  // namespace torvex::testing
