#include "scenes/scenes.h"

#include "platform/engine/scene_manager.h"
#include "scenes/circuits/circuit_scenes.h"
#include "scenes/fixture_scene.h"
#include "scenes/test_circuit.h"

namespace torvex {

void RegisterScenes(SceneManager& scenes) {
    scenes.Register("TestFixture", BuildFixtureScene);
    scenes.Register("TestCircuit", BuildTestCircuit);
    circuits::RegisterCircuitScenes(scenes);
}

}  // namespace torvex
