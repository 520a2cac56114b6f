/*
 * Checks the race rules against small tables of worked cases: which of two cars is ahead, what
 * position that gives, and how a finish turns into places, points, coins and a championship grid.
 * At builds the progress values, and the tables are looped over with a text or number that names
 * the failing case. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "standings/race_rules.h"

namespace torvex {
namespace {

// Takes node and distance ahead of gate and time, unlike the field order in Progress, so that
// tests of track order can leave the last two at 0.
Progress At(int laps, int node, float distance, int check = 0, float time = 0) {
    return {laps, check, time, node, distance};
}

TEST(RaceRules, AheadMeansStrictlyAhead) {
    struct Case {
        Progress a, b;
        bool ahead;
        const char* why;
    } cases[] = {
        {At(2, 0, 50), At(1, 90, 1), true, "laps first"},
        {At(1, 5, 50), At(1, 4, 1), true, "then the node"},
        {At(1, 5, 3), At(1, 5, 4), true, "then nearer the node"},
        {At(1, 5, 4), At(1, 5, 4), false, "a tie is not ahead"},
        {At(1, 5, 4), At(1, 5, 3), false, "farther from the node"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ahead(c.a, c.b), c.ahead) << c.why;
}

// The position is one plus the opponents that the player isn't strictly ahead of. On the grid, 19
// is nearer than the player's 20 and node 1 is further on, so two count and the result is 3.
TEST(RaceRules, LivePositionPutsThePlayerBehindEveryTie) {
    struct Case {
        Progress player;
        std::vector<Progress> opponents;
        int position;
        const char* why;
    } cases[] = {
        {At(3, 0, 9), {At(2, 40, 1), At(2, 41, 1), At(2, 2, 1), At(2, 0, 1)}, 1, "a lap ahead of all"},
        {At(1, 7, 5), {At(1, 7, 5), At(1, 7, 5), At(1, 7, 5), At(1, 7, 5)}, 5, "all tied: last"},
        {At(1, 7, 5), {At(1, 7, 5), At(1, 6, 1), At(0, 80, 1), At(1, 8, 9)}, 3, "behind the tie and node 8"},
        {At(0, 0, 20), {At(0, 0, 21), At(0, 0, 22), At(0, 0, 19), At(0, 1, 30)}, 3, "on the grid"},
    };
    for (const auto& c : cases) EXPECT_EQ(LivePosition(c.player, c.opponents), c.position) << c.why;
}

TEST(RaceRules, SectorPositionCountsOnlyTheSameLapAndGate) {
    Progress player = At(3, 2, 0, 0, 95.0f);  // at the finish: lap 3, gate 0, clock 95 s
    std::vector<Progress> opponents = {
        At(3, 0, 0, 0, 0.0f),     // just over the line: its stamp restarts at 0, so it counts
        At(3, 0, 0, 1, 20.0f),    // already past S1: another gate
        At(2, 0, 0, 0, 0.0f),     // a lap down
        At(3, 0, 0, 0, 96.0f),    // a later stamp
    };
    EXPECT_EQ(SectorPosition(player, opponents), 2);
    // A car that has lapped the player is ahead whatever its gate and stamp.
    opponents.push_back(At(4, 0, 0, 1, 30.0f));
    EXPECT_EQ(SectorPosition(player, opponents), 3);
    EXPECT_EQ(SectorPosition(player, {}), 1);
}

// The player's place is given and the opponents fill the others by progress, reported in the order
// they were passed. In the last case the two at node 40 rank second and third among the opponents;
// both take 3, which moves to 4 because the player holds 2.
TEST(RaceRules, FinishPositionsFillOneToFiveAroundThePlayer) {
    struct Case {
        int player;
        std::vector<Progress> opponents;
        std::vector<int> places;
    } cases[] = {
        {1, {At(2, 50, 1), At(2, 40, 1), At(2, 30, 1), At(2, 20, 1)}, {2, 3, 4, 5}},
        {3, {At(2, 50, 1), At(2, 40, 1), At(2, 30, 1), At(2, 20, 1)}, {1, 2, 4, 5}},
        {5, {At(2, 20, 1), At(2, 40, 1), At(2, 30, 1), At(2, 50, 1)}, {4, 2, 3, 1}},
        // Identical progress shares a number.
        {2, {At(2, 40, 1), At(2, 40, 1), At(1, 10, 1), At(2, 50, 1)}, {4, 4, 5, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(FinishPositions(c.player, c.opponents), c.places) << c.player;
}

// Equal points must keep the order of kChampionshipDrivers: with 25, 25, 40, 10, 25, Rovan's 40
// leads, then You, Tiko and Quen on 25, then Bexo.
TEST(RaceRules, ChampionshipGridFromPointsLeaderFirstTiesInListingOrder) {
    auto names = [](const std::array<int, 5>& points) {
        std::vector<std::string_view> out;
        for (int i : ChampionshipGridOrder(points)) out.push_back(kChampionshipDrivers[static_cast<size_t>(i)]);
        return out;
    };
    using V = std::vector<std::string_view>;
    EXPECT_EQ(names({10, 20, 30, 40, 50}), (V{"Quen", "Bexo", "Rovan", "Tiko", "You"}));
    EXPECT_EQ(names({0, 0, 0, 0, 0}), (V{"You", "Tiko", "Rovan", "Bexo", "Quen"}));
    EXPECT_EQ(names({25, 25, 40, 10, 25}), (V{"Rovan", "You", "Tiko", "Quen", "Bexo"}));
}

// Positions outside 1 to 5 earn nothing; fourth and fifth earn points but no coins.
TEST(RaceRules, PointsAndCoinsByPosition) {
    struct Case {
        int position, points, coins;
    } cases[] = {{0, 0, 0}, {1, 25, 100}, {2, 20, 50}, {3, 18, 25}, {4, 15, 0}, {5, 10, 0}, {6, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(PointsFor(c.position), c.points) << c.position;
        EXPECT_EQ(CoinsFor(c.position), c.coins) << c.position;
    }
}

}  // namespace
}  // namespace torvex
