#pragma once
// The online race: a circuit's world without opponents, the players' online cars on its grid
// (online_cars.h), the race display with its online pause menu and the options, the game's
// status line and its disconnect. How a player who arrives without a game gets one is the
// scene's `begin`.

#include "frontend/lobby.h"

namespace torvex {

class Scene;

namespace circuits {
struct CircuitData;
}

void BuildOnlineRace(Scene& scene, const circuits::CircuitData& data, OnlineGame::Begin begin);

}  // namespace torvex
