/*
 * Pins the circuit table by each way into it: selection number, calendar number, challenge track
 * and scene name, then by a walk over every row. The lookups return a pointer to the row, or null
 * when nothing matches; the tests turn a miss into text so that hits and misses fit in one table
 * of cases. Selection numbers run from 1 to 29, and the first 21 are also the calendar's rounds.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/circuit_catalogue.h"

namespace torvex {
namespace {

std::string_view SceneOf(const Circuit* c) { return c ? c->scene : "<none>"; }

TEST(CircuitCatalogue, BySelectionNumber) {
    struct Case {
        int number;
        std::string_view scene;
    } cases[] = {
        {1, "Australia"}, {5, "España"}, {10, "GranBretaña"}, {22, "Vietnam"}, {29, "Miami"},
        {0, "<none>"}, {30, "<none>"}, {-1, "<none>"},  // outside 1..29 finds nothing
    };
    for (const auto& c : cases) EXPECT_EQ(SceneOf(CircuitCatalogue::BySelection(c.number)), c.scene) << c.number;
}

TEST(CircuitCatalogue, ByCalendarNumberRunsTheFirstTwentyOneInOrder) {
    for (int n = 1; n <= 21; ++n) {
        const Circuit* c = CircuitCatalogue::ByCalendar(n);
        ASSERT_NE(c, nullptr) << n;
        // In the calendar's range the round and the selection number are the same.
        EXPECT_EQ(c->number, n);
        EXPECT_FALSE(c->championshipSprite.empty());
    }
    for (int n : {0, 22, 23, 29, -3}) EXPECT_EQ(CircuitCatalogue::ByCalendar(n), nullptr) << n;
    // These eight rows hold 0 for "not in the calendar". That is why ByCalendar(0) is tried above:
    // a plain search on the field would find row 22.
    for (int n = 22; n <= 29; ++n) EXPECT_EQ(CircuitCatalogue::BySelection(n)->calendar, 0) << n;
}

TEST(CircuitCatalogue, ByChallengeTrackComparesTheWholeTextExactly) {
    struct Case {
        std::string_view track;
        std::string_view scene;
    } cases[] = {
        {"MonacoGP", "Monaco"}, {"GBGP", "GranBretaña"}, {"SaudiGP", "Saudi"}, {"VietnamGP", "Vietnam"},
        {"monacogp", "<none>"},   // case counts
        {"MonacoGP ", "<none>"},  // the whole text
        {"Monaco", "<none>"},     // a scene name is not a track
        {"", "<none>"},           // Imola and Miami have none: an empty track must not find them
    };
    for (const auto& c : cases) EXPECT_EQ(SceneOf(CircuitCatalogue::ByChallengeTrack(c.track)), c.scene) << c.track;
}

TEST(CircuitCatalogue, LeaderboardSettingsBySceneName) {
    struct Case {
        std::string_view scene;
        std::string_view setting;  // empty: none
    } cases[] = {
        {"Australia", "leaderboard_australia"}, {"Baku", "leaderboard_azerbaijan"},
        {"Mexico", "leaderboard_mxico"}, {"Argentina", "leaderboard_argentina"},
        {"Vietnam", ""}, {"Zandvort", ""}, {"Mugello", ""}, {"Nurburgring", ""},
        {"Saudi", ""}, {"Imola", ""}, {"Miami", ""},
        {"TestOnline", ""},  // online scenes are not circuits
    };
    for (const auto& c : cases) {
        auto s = CircuitCatalogue::LeaderboardSetting(c.scene);
        // A missing setting is folded into the empty text, the mark the cases use for none.
        EXPECT_EQ(s.value_or(""), c.setting) << c.scene;
    }
}

TEST(CircuitCatalogue, RowsAreNumberedInOrderWithUniqueNames) {
    std::set<std::string_view> scenes, tracks;
    int builtIn = 0;
    for (const auto& c : CircuitCatalogue::All()) {
        // Addresses are compared, not contents: if two rows shared a number or a scene name, the
        // lookup could return just one of them and the other would fail.
        EXPECT_EQ(&c, CircuitCatalogue::BySelection(c.number));
        EXPECT_EQ(&c, CircuitCatalogue::BySceneName(c.scene));
        scenes.insert(c.scene);
        // Two rows have no track, so 29 rows give 27 tracks.
        if (!c.challengeTrack.empty()) tracks.insert(c.challengeTrack);
        builtIn += c.builtInNodeSpeeds;
    }
    EXPECT_EQ(scenes.size(), 29u);
    EXPECT_EQ(tracks.size(), 27u);
    EXPECT_EQ(builtIn, 3);
}

}  // namespace
}  // namespace torvex
