#pragma once
// The championship screen's scene: the standings table, the next round's circuit, the ways on,
// and the trophy that a champion sees.

#include <string_view>

#include "platform/engine/scene.h"

namespace torvex {
class Championship;
}

namespace torvex::menus {

/// The trophy's picture, drawn by the program.
inline constexpr std::string_view kTrophySprite = "trophy";

/// Registers kTrophySprite with the sprite registry, when it lacks it.
void RegisterTrophy();

/// What the championship scene leaves for the apps.
struct ChampionshipParts : SceneSystem {
    explicit ChampionshipParts(Scene&) {}
    Championship* screen = nullptr;
};

void BuildChampionship(Scene& scene);

}  // namespace torvex::menus
