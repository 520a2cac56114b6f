#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "race/lap_time_text.h"

namespace torvex {
namespace {

TEST(LapTimeText, MinutesTruncatedSecondsRoundedNeitherPadded) {
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {
        {65.5f, "1:5.500"},      // seconds are not padded to two digits
        {0.0f, "0:0.000"},
        {59.9996f, "0:60.000"},  // minutes truncate, seconds round: a minute not yet reached
        {60.0f, "1:0.000"},
        {83.1234f, "1:23.123"},
        {125.0f, "2:5.000"},
        {3599.999f, "59:59.999"},
    };
    for (const auto& c : cases) EXPECT_EQ(LapTimeText(c.seconds), c.text) << c.seconds;
}

// The text is written without printf; its rounding must stay printf's, exact halves included
// (0.0625 s is 62.5 ms exactly, and goes to the even millisecond).
TEST(LapTimeText, RoundsAsPrintfDoes) {
    auto printfText = [](float seconds) {
        char rest[32];
        std::snprintf(rest, sizeof rest, "%.3f", static_cast<double>(std::fmod(seconds, 60.0f)));
        return std::to_string(static_cast<int>(seconds) / 60) + ":" + rest;
    };
    EXPECT_EQ(LapTimeText(0.0625f), "0:0.062");
    EXPECT_EQ(LapTimeText(0.1875f), "0:0.188");
    int differ = 0;
    // Every frame time of a 10-minute run at 60 Hz, summed as the timer sums them, and a
    // stride through every float bit pattern below an hour.
    float timer = 0;
    for (int frame = 0; frame < 36000; ++frame, timer += 1.0f / 60.0f) differ += LapTimeText(timer) != printfText(timer);
    for (float s = 1e-6f; s < 3600.0f; s = std::nextafter(s, 4000.0f) + s * 1e-4f) differ += LapTimeText(s) != printfText(s);
    EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace torvex
