#pragma once
// How long a lap of each challenge track is, for the fastest lap the service believes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace torvex::raceweb {

/// (m) the centreline length of the circuit of challenge track `track`; nothing for a track
/// the catalogue has no circuit for. A test measures the circuit files against this table.
std::optional<double> LapLengthM(std::string_view track);

/// (ms) the fastest believable lap of `track`: its length at 90 m/s, rounded up.
std::optional<int64_t> MinLapMs(std::string_view track);

/// (ms) the slowest lap the service takes: one hour.
inline constexpr int64_t kMaxLapMs = 3'600'000;

}  // namespace torvex::raceweb
