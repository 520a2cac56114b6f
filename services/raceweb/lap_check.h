#pragma once
// Whether a replay proves the lap sent beside it: the replay's race is run again headless with
// the game's own simulation and circuit files (where the game finds its data: the service's
// `data` setting, else the installed game's), and its lap must come out as claimed.

#include <cstdint>
#include <string_view>

#include "platform/engine/result.h"
#include "raceweb/storage.h"

namespace torvex::raceweb {

/// Game frames a replay sent for checking may hold: 20 minutes at 60 a second, so that no
/// replay costs a worker more than a few seconds.
inline constexpr uint32_t kMaxCheckedFrames = 20 * 60 * 60;

/// Ok when `replay` (a replay file's bytes) is a challenge race of `claim`'s challenge, track
/// and driver, on this service's circuit file, kept for a lap whose re-simulated time is
/// `claim.timeMs` as the game reports it. Otherwise one line saying why it is refused. Runs
/// the race on the calling thread (one check per thread at a time); call PrepareLapChecks on
/// the main thread before the first.
Status CheckLapReplay(const Lap& claim, std::string_view replay);

/// What a check reads once and shares: the game's settings. Main thread, before any check.
void PrepareLapChecks();

}  // namespace torvex::raceweb
