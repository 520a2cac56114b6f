#pragma once
// A challenge lap driven by the bot, headless, as the game sends it: the replay of the run up
// to the end of the lap, and the lap report beside it. Tests and the benchmarks make theirs here.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/race_setup.h"
#include "platform/engine/result.h"
#include "raceweb/storage.h"
#include "replay/replay.h"

namespace torvex::test {

struct ChallengeLap {
    Replay replay;       ///< kept for the lap: its last frame is the lap's end
    raceweb::Lap claim;  ///< the report: the lap's time in ms as the game reports it
};

/// The first `lap` laps of a challenge race of `who` on the circuit of `who.track`; or why
/// there are none (no such track, the bot never completed the lap).
Result<ChallengeLap> DriveChallengeLap(const ChallengeEntry& who, uint64_t seed, int lap = 1);

/// The challenge's driver that the cases use.
ChallengeEntry Driver(std::string id = "Week 1", std::string track = "MonacoGP");

}  // namespace torvex::test
