#include "scenes/menu_art.h"

#include <string>

#include "core/circuit_catalogue.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/sprite_registry.h"
#include "scenes/circuits/circuit_file.h"

namespace torvex::menu_art {
namespace {

void Card(std::string_view name, Color c) {
    if (!Sprites().Find(name)) Sprites().Register(std::string(name), RgbaImage(64, 64, c));
}

}  // namespace

void RegisterMenuArt() {
    for (std::string_view n : {kPadlock, kPrice500, kPrice750, kPrice1000, kYear2018, kYear2019, kYear2020, kYear2021,
                               kYear2022, kCoin, kGift, kLap1, kLap3, kLap5, kLap10, kDiffEasy, kDiffMedium, kDiffHard,
                               kLogo})
        Card(n, {0.8f, 0.8f, 0.8f, 1});
}

void RegisterCircuitArt() {
    for (const Circuit& c : CircuitCatalogue::All()) {
        Card(c.selectionSprite, {0.9f, 0.9f, 0.9f, 1});
        Card(c.selectionBackground, {0.2f, 0.2f, 0.3f, 1});
    }
}

Mesh CircuitPreviewMesh(const circuits::CircuitData&, float size) { return MakeBox({size, 0.1f, size}); }

}  // namespace torvex::menu_art
