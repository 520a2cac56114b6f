#pragma once
// What a race is, handed to every component of a race scene when the scene is built: the
// menus' choices as they stood when the race began. Components inside a race read this, never
// the store's race keys.

#include <array>
#include <cstdint>
#include <string>

#include "core/race_type.h"

namespace torvex {

/// Time trials and the online modes run this many laps: they do not end by laps.
inline constexpr int kEndlessLaps = 999;
/// A championship round's distance, whatever the store holds.
inline constexpr int kChampionshipLaps = 3;

/// Who the challenge laps are reported for, as the challenge menu stored it.
struct ChallengeEntry {
    std::string id;          ///< the challenge's identifier
    std::string track;       ///< the service's track identifier
    std::string username;
    std::string userNumber;  ///< digits
    float bestTime = 0;      ///< (s) the challenge's best lap so far; 0 none

    bool operator==(const ChallengeEntry&) const = default;
};

/// The distance in laps of a race of `type` whose menus stored `storedLaps`: a championship
/// round is always kChampionshipLaps, the time trials, the challenge and the online race never
/// end by laps, a single race runs what was stored.
inline int RaceDistance(int type, int storedLaps) {
    if (type == RaceType::Championship) return kChampionshipLaps;
    if (type == RaceType::Race) return storedLaps;
    return kEndlessLaps;
}

struct RaceSetup {
    int type = RaceType::Race;
    int circuit = 0;        ///< circuit number 1..29; 0 for a scene outside the catalogue
    int laps = 3;           ///< the race distance; kEndlessLaps where laps do not end it
    int difficulty = 1;     ///< 1 easy, 2 medium, 3 hard
    int livery = 1;         ///< the player's car number 1..53
    ChallengeEntry challenge;  ///< filled in a challenge only
    /// A championship round's standings before it: the points of the player, then of
    /// opponents 1..4. They order the grid, and the round's points add to them.
    std::array<int, 5> standings{};
    uint64_t seed = 1;      ///< the race's random numbers come from this
    /// The circuit file the scene was built from: FNV-1a 64 of its bytes; 0 for a scene of
    /// the game's own code.
    uint64_t circuitHash = 0;

    /// A race against the opponents that ends at its distance, with a result.
    bool ranked() const { return type == RaceType::Race || type == RaceType::Championship; }

    bool operator==(const RaceSetup&) const = default;
};

}  // namespace torvex
