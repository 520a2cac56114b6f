#pragma once
// The rules that decide race results, on plain numbers: who is ahead, the live position, the
// finishing order, the championship grid, points and coins.

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "track/race_car.h"

namespace torvex {

/// Strictly ahead: more laps, else a higher node, else nearer its node. A tie is not ahead.
bool Ahead(const Progress& a, const Progress& b);

/// The player's live position 1..5: behind every opponent it is not strictly ahead of.
int LivePosition(const Progress& player, std::span<const Progress> opponents);

/// Ahead on the track among cars still racing: more laps, else a later gate, else as Ahead.
bool AheadOnTrack(const Progress& a, const Progress& b);

/// One car as the finishing order sees it.
struct Runner {
    Progress progress;
    /// The physics step in which it completed the race distance; none while it is still racing.
    std::optional<long> finishedAt;
};

/// The finishing order, as indices into `runners`: first every car that completed the race
/// distance, in the order they crossed the line (in one physics step, the one further past it
/// first); then the others, AheadOnTrack. Cars tied on all of it keep their order in the list.
std::vector<size_t> FinishingOrder(std::span<const Runner> runners);

inline constexpr std::array<std::string_view, 5> kChampionshipDrivers = {"You", "Tiko", "Rovan", "Bexo", "Quen"};

/// Championship grid from points in listing order (You, opponents 1..4): indices into that
/// order, the leader first; equal points keep the listing order.
std::array<int, 5> ChampionshipGridOrder(const std::array<int, 5>& points);

/// Championship points for finishing positions 1..5 (25, 20, 18, 15, 10); 0 otherwise.
int PointsFor(int position);
/// Race coins for positions 1..3 (100, 50, 25); 0 otherwise.
int CoinsFor(int position);

}  // namespace torvex
