#pragma once
// The 29 circuit scenes of the catalogue, each built from its file in data/circuits/ when it
// loads. Where data/ is: $TORVEX_DATA_ROOT, else ../share/torvex/data beside the executable
// (an installed program), else the source tree's data/ that the build compiled in.

#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/result.h"

namespace torvex {
class SceneManager;
class Scene;
}

namespace torvex::circuits {

std::string DataRoot();
/// data/circuits/NN-Scene.json for a catalogue row.
std::string CircuitFilePath(int number, std::string_view scene);

struct CircuitData;
using CircuitSceneBuilder = std::function<void(Scene&, const CircuitData&)>;

/// Reads the file and builds the scene from it (the circuit's race unless told otherwise). A
/// refused file writes its one message to the debug log, leaves the scene empty and fails with it.
Status LoadCircuitScene(Scene& scene, const std::string& path, const CircuitSceneBuilder& build = {});

/// The file of catalogue row `number` `scene`, read as LoadCircuitFile does and refused, naming
/// the file, when it says it is another circuit.
Result<CircuitData> LoadCatalogueCircuit(int number, std::string_view scene);

/// Registers every circuit of CircuitCatalogue under its scene name.
void RegisterCircuitScenes(SceneManager& scenes);

}  // namespace torvex::circuits
