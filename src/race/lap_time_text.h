#pragma once

#include <string>

namespace torvex {

/// "M:S.sss": whole minutes by truncation, then the seconds within the minute with exactly
/// three decimals, neither part padded (65.5 s reads "1:5.500"; 59.9996 s reads "0:60.000").
std::string LapTimeText(float seconds);

/// The text of a time not yet set.
inline constexpr const char* kNoLapTimeText = "0:0.000";

}  // namespace torvex
