/*
 * Paints car bodies by writing a livery value into their LiveryRenderer, where a missing body,
 * renderer or list entry means no paint. Start does the player's car first, then draws for the
 * opponents.
 */
#include "ai/skin_cars.h"

#include <algorithm>

#include "platform/engine/assert.h"
#include "platform/engine/runtime.h"
#include "platform/render/livery.h"
#include "standings/positions_controller.h"

namespace torvex {
namespace {

void Paint(GameObject* body, const std::vector<int>& skins, int entry) {
    if (!body || entry < 0 || entry >= static_cast<int>(skins.size())) return;
    if (auto* livery = body->GetComponent<LiveryRenderer>()) livery->livery = skins[static_cast<size_t>(entry)];
}

}  // namespace

void SkinCars::Start() {
    playerSkin = setup.livery;
    // Car numbers count from 1 and the list from 0, so car 1 wears skins[0].
    Paint(car, skins, playerSkin - 1);
    setSkins();
}

void SkinCars::setSkins() {
    std::vector<int> drawn;
    auto& random = runtime().random();
    // Ends only because the band's nine values exceed the six distinct ones wanted.
    while (drawn.size() < 6) {
        int n = random.Range(kBandFirst, kBandLast + 1);
        if (std::find(drawn.begin(), drawn.end(), n) == drawn.end()) drawn.push_back(n);
    }
    if (setup.type != RaceType::Race) return;
    auto* positions = GetComponent<PositionsController>();
    TORVEX_ASSERT(positions, "the liveries sit beside the positions controller, whose opponents they paint");
    for (size_t j = 0; j < positions->carsIARender.size() && j < 4; ++j) Paint(positions->carsIARender[j], skins, drawn[j]);
}

}  // namespace torvex
