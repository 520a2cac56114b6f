#include "race/lap_time_text.h"

#include <charconv>
#include <cmath>

namespace torvex {

std::string LapTimeText(float seconds) {
    // The lap timer shows this every frame: written in place, printf's rounding, no locale.
    char text[64];
    char* end = text + sizeof text;
    auto [at, minutesFailed] = std::to_chars(text, end, static_cast<int>(seconds) / 60);
    *at++ = ':';
    auto [last, restFailed] = std::to_chars(at, end, static_cast<double>(std::fmod(seconds, 60.0f)), std::chars_format::fixed, 3);
    (void)minutesFailed;
    (void)restFailed;  // 64 bytes hold any int and any value below 60 (or a NaN's text)
    return std::string(text, last);
}

}  // namespace torvex
