#pragma once
// The rules that decide race results, on plain numbers: who is ahead, live and finishing
// positions, the championship grid, points and coins.

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "track/race_car.h"

namespace torvex {

/// Strictly ahead: more laps, else a higher node, else nearer its node. A tie is not ahead.
bool Ahead(const Progress& a, const Progress& b);

/// The player's live position 1..5: behind every opponent it is not strictly ahead of.
int LivePosition(const Progress& player, std::span<const Progress> opponents);

/// `other` passed the player's last gate earlier on the same lap, or has done more laps (a car
/// that has lapped the player finished ahead of it).
bool AheadOnSectorTime(const Progress& other, const Progress& player);
/// The player's position by sector time: 1 plus the opponents ahead on sector time.
int SectorPosition(const Progress& player, std::span<const Progress> opponents);

/// Opponents' finishing positions around the player's `playerPosition`: ranked 1..4 among
/// themselves (identical progress shares a number), then moved one back from the player's
/// place on, so that together they fill 1..5.
std::vector<int> FinishPositions(int playerPosition, std::span<const Progress> opponents);

inline constexpr std::array<std::string_view, 5> kChampionshipDrivers = {"You", "Tiko", "Rovan", "Bexo", "Quen"};

/// Championship grid from points in listing order (You, opponents 1..4): indices into that
/// order, the leader first; equal points keep the listing order.
std::array<int, 5> ChampionshipGridOrder(const std::array<int, 5>& points);

/// Championship points for finishing positions 1..5 (25, 20, 18, 15, 10); 0 otherwise.
int PointsFor(int position);
/// Race coins for positions 1..3 (100, 50, 25); 0 otherwise.
int CoinsFor(int position);

}  // namespace torvex
