/*
 * Checks that an option is removed from the argument list as it is read, wherever it stands, and
 * that a number parses only when the whole text is an integer within the inclusive bounds.
 */
#include <gtest/gtest.h>

#include "apps/sim/args.h"

namespace torvex::sim {
namespace {

TEST(Args, TakesOptionsAnywhereAndLeavesTheRestInOrder) {
    Args a({"race", "--laps", "3", "--json", "extra"});
    EXPECT_EQ(a.TakeInt("--laps", 1, 999), 3);
    EXPECT_TRUE(a.TakeFlag("--json"));
    // The first call consumed the flag, so asking again finds none.
    EXPECT_FALSE(a.TakeFlag("--json"));
    EXPECT_EQ(a.rest(), (std::vector<std::string>{"race", "extra"}));
    EXPECT_TRUE(a.error().empty());
}

TEST(Args, NumbersMustBeWholeAndInRange) {
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {{"0", true}, {"10", true}, {"11", false}, {"-1", false}, {"3x", false}, {"", false}, {" 3", false}};
    for (const auto& c : cases) EXPECT_EQ(ParseInt(c.text, 0, 10).has_value(), c.ok) << c.text;
}

}  // namespace
}  // namespace torvex::sim
