// The per-address token bucket, and a limit changed while callers are in the middle of theirs.

#include "raceweb/rate_limiter.h"

#include <gtest/gtest.h>

namespace torvex::raceweb {
namespace {

int Allowed(RateLimiter& limiter, std::string_view caller, int tries, UnixSeconds now) {
    int allowed = 0;
    for (int i = 0; i < tries; ++i) allowed += limiter.Allow(caller, now);
    return allowed;
}

TEST(RateLimiter, ANewLimitKeepsWhatEachCallerHasUsed) {
    struct Case {
        const char* what;
        double burst;  // the new one; every case starts from 10 with 4 used
        int allowedAtOnce;
    } cases[] = {
        {"raised: the headroom comes at once", 30, 26},
        {"lowered past what is left: empty", 3, 0},
        {"lowered above what is used", 8, 4},
        {"the same", 10, 6},
    };
    for (const Case& c : cases) {
        RateLimiter limiter({.burst = 10, .perSecond = 1});
        ASSERT_EQ(Allowed(limiter, "203.0.113.1", 4, 100), 4);
        limiter.SetLimit({.burst = c.burst, .perSecond = 1});
        EXPECT_EQ(Allowed(limiter, "203.0.113.1", 100, 100), c.allowedAtOnce) << c.what;
        EXPECT_EQ(Allowed(limiter, "198.51.100.2", 100, 100), static_cast<int>(c.burst)) << c.what << ": a newcomer";
        // The refill stops at the new burst.
        EXPECT_EQ(Allowed(limiter, "203.0.113.1", 100, 100000), static_cast<int>(c.burst)) << c.what;
    }
}

}  // namespace
}  // namespace torvex::raceweb
