/*
 * Compares cars and turns places into rewards, using nothing but its arguments. Ahead is the base
 * test: LivePosition counts with it, and AheadOnTrack falls back on it when laps and gates are
 * equal.
 */
#include "standings/race_rules.h"

#include <algorithm>
#include <utility>

namespace torvex {

bool Ahead(const Progress& a, const Progress& b) {
    if (a.laps != b.laps) return a.laps > b.laps;
    if (a.node != b.node) return a.node > b.node;
    return a.distance < b.distance;
}

int LivePosition(const Progress& player, std::span<const Progress> opponents) {
    // Assumes four opponents: being ahead of three of them gives 5 - 3 = 2, and a tie leaves the
    // player behind.
    int p = 5;
    for (const Progress& o : opponents)
        if (Ahead(player, o)) --p;
    return p;
}

bool AheadOnTrack(const Progress& a, const Progress& b) {
    if (a.laps != b.laps) return a.laps > b.laps;
    if (a.check != b.check) return a.check > b.check;
    return Ahead(a, b);
}

std::vector<size_t> FinishingOrder(std::span<const Runner> runners) {
    std::vector<size_t> order(runners.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [runners](size_t i, size_t j) {
        const Runner& a = runners[i];
        const Runner& b = runners[j];
        if (a.finishedAt.has_value() != b.finishedAt.has_value()) return a.finishedAt.has_value();
        // Both cars have a stamp or neither has, as the line above settled the mixed case.
        if (a.finishedAt && *a.finishedAt != *b.finishedAt) return *a.finishedAt < *b.finishedAt;
        // Both past the line in one step, or both still racing.
        return AheadOnTrack(a.progress, b.progress);
    });
    return order;
}

std::array<int, 5> ChampionshipGridOrder(const std::array<int, 5>& points) {
    std::array<int, 5> order = {0, 1, 2, 3, 4};
    // Adjacent swaps while the left has fewer points: a stable sort, leader first.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            // Strictly fewer, so equal points are not swapped and the loop ends. Points 10, 25,
            // 10, 0, 25 give the order 1, 4, 0, 2, 3.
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
    // The range test keeps the index inside the table; place 0 earns nothing.
    return position >= 0 && position <= 5 ? kPoints[position] : 0;
}

int CoinsFor(int position) {
    constexpr int kCoins[4] = {0, 100, 50, 25};
    return position >= 0 && position <= 3 ? kCoins[position] : 0;
}

}  // namespace torvex
