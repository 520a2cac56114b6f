// A circuit file that loads must build its scene, as the game builds it, and run a frame of
// physics without a crash, an abort or a non-finite position: the loader's bounds and the ray
// grids' refusals between them keep absurd numbers from the builder.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_manager.h"
#include "platform/prefs/player_prefs.h"
#include "scenes/circuits/circuit_builder.h"
#include "scenes/circuits/circuit_file.h"

using namespace torvex;
using namespace torvex::circuits;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Result<CircuitData> circuit = ParseCircuit(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    if (!circuit) return 0;
    LogCapture quiet;
    PreferenceStore prefs = PreferenceStore::InMemory();
    ScopedPlayerPrefs usePrefs(prefs);
    Runtime rt;
    rt.scenes().Register("Fuzz", [&circuit](Scene& s) { BuildCircuitScene(s, *circuit); });
    rt.scenes().LoadSceneNow("Fuzz");
    rt.RunFrames(1);
    GameObject* car = rt.scenes().active().Find("Torvex2018");
    if (!car) std::abort();
    const Vector3 p = car->transform().position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    return 0;
}
