// Circuit files sit in the data folder, where anyone can edit them: any text must load as a
// circuit whose every number lies in its bounds, or be refused with one line naming the file.
// (circuit_scene_fuzz builds the scenes of those that load.)

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scenes/circuits/circuit_file.h"
#include "scenes/circuits/circuit_layout.h"

using namespace torvex;
using namespace torvex::circuits;

namespace {

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Result<CircuitData> circuit = ParseCircuit(text, "fuzz.json");
    if (!circuit) {
        const std::string& why = circuit.error();
        Check(why.starts_with("circuit file fuzz.json: ") && why.find('\n') == std::string::npos && why.size() < 400);
        return 0;
    }
    const CircuitData& c = *circuit;
    Check(c.controlPoints.size() >= 8 && c.nodes.size() <= c.nodeSpeeds.size());
    for (const Vector3& p : c.controlPoints) Check(Finite(p) && std::abs(p.x) <= 3000 && std::abs(p.z) <= 3000);
    Check(c.roadWidth > 0 && c.roadWidth <= 40 && c.kerbWidth > 0 && c.runoffWidth > 0 && c.pit.width > 0);
    const CircuitLayout layout(c);
    Check(layout.line().length() > 0 && layout.line().length() <= 20000);
    for (const auto& n : c.nodes) Check(Finite(layout.RoadPoint(n[0], n[1])));

    return 0;
}
