#include "race/lap_time_text.h"

#include <cmath>
#include <cstdio>

namespace torvex {

std::string LapTimeText(float seconds) {
    int minutes = static_cast<int>(seconds) / 60;
    char rest[32];
    std::snprintf(rest, sizeof rest, "%.3f", static_cast<double>(std::fmod(seconds, 60.0f)));
    return std::to_string(minutes) + ":" + rest;
}

}  // namespace torvex
