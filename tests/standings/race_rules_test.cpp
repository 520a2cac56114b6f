/*
 * Checks the race rules as plain functions over tables of cases, with no scene or cars involved.
 * Progress values feed the live comparison and position, Runner values add an optional finish time
 * for the final order, and the remaining tests cover the championship grid and the rewards by
 * place. Each expectation prints its case's reason, points or position where the table supplies
 * one.
 */
#include <gtest/gtest.h>

#include "standings/race_rules.h"

namespace torvex {
namespace {

// The argument order differs from the field order of Progress: check comes last here so that it
// can default to 0, but is the second field.
Progress At(int laps, int node, float distance, int check = 0) { return {laps, check, node, distance}; }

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

// The position is one more than the number of opponents the player is not strictly ahead of. On
// the grid case, 21 and 22 are farther from node 0 than the player's 20, while 19 and the car at
// node 1 are ahead, giving 3.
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

TEST(RaceRules, TheFinishingOrderIsTheOrderOverTheLineThenTheTrack) {
    // A three-lap race on a line of 100 nodes; node 0 lies just past the finish line. Cars 0..3
    // are the opponents, 4 the player, as the positions controller lists them.
    const Progress kOver = At(3, 0, 6);  // just past the line after its third lap
    struct Case {
        const char* why;
        // An empty second member means the car has not finished; such cars come after all those
        // with a time.
        std::vector<Runner> runners;
        // Indices into runners, first place first, so {0, 3, 2, 1, 4} puts the player, index 4,
        // last.
        std::vector<size_t> order;
    } cases[] = {
        {"all four over the line before the player (a player paid as 4th of them, past bug)",
         {{At(3, 40, 9), 9000}, {At(3, 22, 4), 9300}, {At(3, 31, 2), 9150}, {At(3, 35, 5), 9100}, {kOver, 9400}},
         {0, 3, 2, 1, 4}},
        {"one over the line before the player, the rest on their last lap",
         {{At(2, 90, 3, 2), {}}, {At(3, 8, 4), 9100}, {At(2, 70, 2, 1), {}}, {At(2, 95, 7, 2), {}}, {kOver, 9400}},
         {1, 4, 3, 0, 2}},
        {"a lapped car behind one further round the lap but a lap up",
         {{At(1, 99, 1, 2), {}}, {At(2, 3, 9), {}}, {At(2, 60, 3, 1), {}}, {At(2, 50, 3, 1), {}}, {kOver, 9400}},
         {4, 2, 3, 1, 0}},
        {"the same lap, another sector: past S2 and heading for node 0 before the line is ahead of sector 2",
         {{At(2, 0, 12, 2), {}}, {At(2, 80, 4, 1), {}}, {At(2, 81, 4, 1), {}}, {At(2, 20, 4, 0), {}}, {kOver, 9400}},
         {4, 0, 2, 1, 3}},
        {"over the line in the same physics step: the one further past it first",
         {{At(3, 0, 9), 9400}, {At(3, 0, 5), 9400}, {At(2, 90, 3, 2), {}}, {At(2, 91, 3, 2), {}}, {At(3, 0, 7), 9400}},
         {1, 4, 0, 3, 2}},
        {"over the line before the player, then reset onto the line behind it: still ahead",
         {{At(3, 97, 2, 2), 9200}, {At(2, 90, 3, 2), {}}, {At(2, 80, 3, 2), {}}, {At(2, 70, 3, 2), {}}, {kOver, 9400}},
         {0, 4, 1, 2, 3}},
        {"tied on everything: the list order, the player behind",
         {{At(2, 50, 3, 1), {}}, {At(2, 50, 3, 1), {}}, {At(2, 50, 3, 1), {}}, {At(2, 50, 3, 1), {}}, {At(2, 50, 3, 1), {}}},
         {0, 1, 2, 3, 4}},
    };
    // Times decide first, and equal times fall back to progress: with three cars at 9400 on lap 3
    // and node 0, distances 5, 7 and 9 give 1, 4, 0. Without times, laps come before check and
    // check before node, which is why a car at node 0 with check 2 beats one at node 81 with check
    // 1.
    for (const auto& c : cases) EXPECT_EQ(FinishingOrder(c.runners), c.order) << c.why;
}

TEST(RaceRules, ChampionshipGridFromPointsLeaderFirstTiesInListingOrder) {
    auto names = [](const std::array<int, 5>& points) {
        std::vector<std::string_view> out;
        for (int i : ChampionshipGridOrder(points)) out.push_back(kChampionshipDrivers[static_cast<size_t>(i)]);
        return out;
    };
    using V = std::vector<std::string_view>;
    // The parentheses around V{...} keep the preprocessor from splitting the macro's arguments at
    // the commas inside the braces.
    EXPECT_EQ(names({10, 20, 30, 40, 50}), (V{"Quen", "Bexo", "Rovan", "Tiko", "You"}));
    EXPECT_EQ(names({0, 0, 0, 0, 0}), (V{"You", "Tiko", "Rovan", "Bexo", "Quen"}));
    // Rovan's 40 leads; You, Tiko and Quen share 25 and keep their listing order, ahead of Bexo's
    // 10.
    EXPECT_EQ(names({25, 25, 40, 10, 25}), (V{"Rovan", "You", "Tiko", "Quen", "Bexo"}));
}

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
