// The livery table: seasons by car number, and designs a player can tell apart.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <cmath>
#include <set>
#include <string>

#include "vehicles/livery_design.h"

namespace torvex {
namespace {

float Distance(const Color& a, const Color& b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

TEST(LiverySeason, FollowsTheCarNumberRanges) {
    struct Case {
        int carNumber;
        int season;
    };
    const Case cases[] = {
        {1, 2018},  {12, 2018},  // first season: cars 1..12
        {13, 2019}, {23, 2019},  // 13..23
        {24, 2020}, {33, 2020},  // 24..33
        {34, 2021}, {43, 2021},  // 34..43
        {44, 2022}, {53, 2022},  // 44..53
        {0, 0},     {54, 0},     // no such car
        {-1, 0},    {INT_MIN, 0}, {INT_MAX, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(LiverySeason(c.carNumber), c.season) << "car " << c.carNumber;

    // A field name that carries a year belongs to that season: a row out of place shows here.
    for (int car = 1; car <= kLiveryCount; ++car) {
        const std::string name = LiveryDesigns()[static_cast<size_t>(car - 1)].name;
        if (const auto at = name.find("20"); at != std::string::npos && at + 4 <= name.size()) {
            EXPECT_EQ(std::stoi(name.substr(at, 4)), LiverySeason(car)) << name;
        }
    }
}

TEST(LiveryDesigns, EachSeasonWearsItsOwnPattern) {
    std::set<std::string> names;
    std::map<int, Pattern> bySeason;
    std::set<Pattern> patterns;
    for (const LiveryDesign& d : LiveryDesigns()) {
        EXPECT_TRUE(names.insert(d.name).second) << d.name << " twice";
        EXPECT_GE(d.pattern, Pattern::Livery) << d.name << " is no livery kind";
        if (auto [at, added] = bySeason.emplace(d.season, d.pattern); added) {
            EXPECT_TRUE(patterns.insert(d.pattern).second) << d.season << " repeats another season's pattern";
        } else {
            EXPECT_EQ(d.pattern, at->second) << d.name << " is not of its season's family";
        }
    }
    EXPECT_EQ(bySeason.size(), 5u);
}

TEST(LiveryDesigns, NoTwoCarsLookAlike) {
    // Same pattern: the body colour or the pattern's colour must differ plainly. The shapes'
    // sizes alone are too subtle at racing distance.
    constexpr float kPlain = 0.2f;  // (sRGB units) apart
    for (int a = 0; a < kLiveryCount; ++a)
        for (int b = a + 1; b < kLiveryCount; ++b) {
            const LiveryDesign& x = LiveryDesigns()[static_cast<size_t>(a)];
            const LiveryDesign& y = LiveryDesigns()[static_cast<size_t>(b)];
            if (x.pattern != y.pattern) continue;
            EXPECT_TRUE(Distance(x.base, y.base) > kPlain || Distance(x.second, y.second) > kPlain)
                << x.name << " and " << y.name;
        }
}

TEST(LiveryMaterial, AnyIndexIsACarsPaint) {
    struct Case {
        int index;
        int wears;
    };
    const Case cases[] = {
        {0, 0},
        {52, 52},
        {53, 0},   // one past the last wraps to the first
        {-1, 52},  // one before the first is the last
        {53 * 4 + 7, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(LiveryMaterial(c.index), LiveryMaterial(c.wears)) << c.index;
    for (int extreme : {INT_MIN, INT_MIN + 1, INT_MAX}) {
        const Material m = LiveryMaterial(extreme);
        bool found = false;
        for (int k = 0; k < kLiveryCount; ++k) found = found || m == LiveryMaterial(k);
        EXPECT_TRUE(found) << extreme;
    }
}

}  // namespace
}  // namespace torvex
