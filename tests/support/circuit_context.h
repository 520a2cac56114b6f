#pragma once
// A race on the test circuit without a window: the game's context (game_context.h), the scene
// built for a race set-up handed to it, the player's car at hand, input set by code.

#include "core/race_setup.h"
#include "platform/physics/collider.h"
#include "race/dot_truck_controller.h"
#include "scenes/race_kit.h"
#include "scenes/test_circuit.h"
#include "support/game_context.h"

namespace torvex::testing {

class CircuitContext : public GameContext {
protected:
    Dot_Truck_Controller* car = nullptr;

    /// Loads the circuit for the race `setup`, handed to its builder as a race scene's builder
    /// hands what the store holds, and runs its first frame (where the scene starts). A restart
    /// loads the same race again.
    void Load(const RaceSetup& setup) {
        rt.scenes().Register("TestCircuit", [setup](Scene& s) { BuildTestCircuit(s, setup); });
        GameWorld::Load("TestCircuit", 0);
        const RaceParts* race = rt.scenes().active().FindSystem<RaceParts>();
        ASSERT_NE(race, nullptr);
        car = race->player;
        rt.RunFrames(1);
    }
    /// A race of `raceType` whose menus chose `laps`.
    void Load(int raceType = 1, int laps = 3) {
        RaceSetup setup;
        setup.type = raceType;
        setup.laps = RaceDistance(raceType, laps);
        Load(setup);
    }
    /// The car's collider meets a gate, as the physics step would report it.
    void Enter(std::string_view gate) { car->OnTriggerEnter(*Object(gate).GetComponent<Collider>()); }
};

}  // namespace torvex::testing
