#include <gtest/gtest.h>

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

}  // namespace
}  // namespace torvex
