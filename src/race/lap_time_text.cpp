#include "race/lap_time_text.h"

#include <charconv>
#include <cmath>

namespace torvex {

std::string LapTimeText(float seconds) {
    // The lap timer shows this every frame: written in place, printf's rounding, no locale.
    // 64 bytes hold any int and any value below 60 (or a NaN's text): neither write can fail.
    char text[64];
    char* const end = text + sizeof text;
    char* at = std::to_chars(text, end, static_cast<int>(seconds) / 60).ptr;
    *at++ = ':';
    at = std::to_chars(at, end, static_cast<double>(std::fmod(seconds, 60.0f)), std::chars_format::fixed, 3).ptr;
    return std::string(text, at);
}

}  // namespace torvex
