#pragma once
// The results page: the current challenge's best lap of each driver and the winners of the
// challenges before it, as one HTML document. Every stored value is escaped.

#include <optional>
#include <string>
#include <vector>

#include "raceweb/storage.h"

namespace torvex::raceweb {

/// `ms` as the game shows lap times: whole minutes, ':', seconds with three decimals,
/// neither padded (65500 reads "1:5.500").
std::string LapTimeText(int64_t ms);

/// The page; each best lap says whether a verified replay proves it, and the heading says
/// when only verified laps count (`counted`).
std::string ResultsPage(const std::optional<Challenge>& current, const std::vector<Lap>& bestLaps,
                        const std::vector<PastChallenge>& past, LapsCounted counted = LapsCounted::All);

}  // namespace torvex::raceweb
