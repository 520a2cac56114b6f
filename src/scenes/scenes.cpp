/*
 * Gives the scene manager a builder for each scene name, leaving the lot, circuit and menu scenes
 * to registration functions of their own.
 */
#include "scenes/scenes.h"

#include "core/names.h"
#include "platform/engine/scene_manager.h"
#include "scenes/circuits/circuit_scenes.h"
#include "scenes/fixture_scene.h"
#include "scenes/lot_scenes.h"
#include "scenes/menus/menu_scenes.h"
#include "scenes/register_scene.h"
#include "scenes/test_circuit.h"

namespace torvex {

void RegisterScenes(SceneManager& scenes) {
    RegisterScene(scenes, std::string(scene_names::kTestFixture), BuildFixtureScene);
    // The lambda picks the overload that reads its set-up from the store.
    RegisterScene(scenes, std::string(scene_names::kTestCircuit), [](Scene& s) { BuildTestCircuit(s); });
    RegisterLotScenes(scenes);
    circuits::RegisterCircuitScenes(scenes);
    menus::RegisterMenuScenes(scenes);
}

}  // namespace torvex
