/*
 * Turns snapshots of how far each car has got into places, a grid order and rewards, keeping no
 * state between calls. Ahead is the strict ordering that both live and finishing places count
 * with, while SectorPosition counts by gate times instead. Finishing places are fitted around a
 * player place the caller has already settled.
 */
#include "standings/race_rules.h"

#include <utility>

namespace torvex {

bool Ahead(const Progress& a, const Progress& b) {
    if (a.laps != b.laps) return a.laps > b.laps;
    if (a.node != b.node) return a.node > b.node;
    return a.distance < b.distance;
}

int LivePosition(const Progress& player, std::span<const Progress> opponents) {
    // Starts last and gains a place per opponent beaten, so the 5 presumes four opponents.
    int p = 5;
    for (const Progress& o : opponents)
        if (Ahead(player, o)) --p;
    return p;
}

bool AheadOnSectorTime(const Progress& other, const Progress& player) {
    if (other.laps > player.laps) return true;
    return other.laps == player.laps && other.check == player.check && player.totalTime > other.totalTime;
}

int SectorPosition(const Progress& player, std::span<const Progress> opponents) {
    int p = 1;
    for (const Progress& o : opponents) p += AheadOnSectorTime(o, player);
    return p;
}

std::vector<int> FinishPositions(int playerPosition, std::span<const Progress> opponents) {
    std::vector<int> places;
    for (const Progress& a : opponents) {
        // Each car also meets itself below, which never counts as ahead: a clear leader beats
        // three and gets 4 - 3 = 1.
        int place = 4;
        for (const Progress& b : opponents)
            if (Ahead(a, b)) --place;
        places.push_back(place);
    }
    // With the player second, 1, 2, 3, 4 become 1, 3, 4, 5.
    for (int& place : places)
        if (place >= playerPosition) ++place;
    return places;
}

std::array<int, 5> ChampionshipGridOrder(const std::array<int, 5>& points) {
    std::array<int, 5> order = {0, 1, 2, 3, 4};
    // Adjacent swaps while the left has fewer points: a stable sort, leader first.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            // Must stay strict: swapping equals would loop forever. Points 10, 25, 10, 0, 18 give
            // 1, 4, 0, 2, 3.
            if (points[static_cast<size_t>(order[i])] < points[static_cast<size_t>(order[i + 1])]) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
        }
    }
    return order;
}

int PointsFor(int position) {
    constexpr int kPoints[6] = {0, 25, 20, 18, 15, 10};
    return position >= 0 && position <= 5 ? kPoints[position] : 0;
}

int CoinsFor(int position) {
    constexpr int kCoins[4] = {0, 100, 50, 25};
    return position >= 0 && position <= 3 ? kCoins[position] : 0;
}

}  // namespace torvex
