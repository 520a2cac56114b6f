#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/result.h"

namespace torvex {
class PreferenceStore;
}

namespace torvex::sim {

struct SeasonOptions {
    std::optional<int> difficulty;  ///< stored as "Difficulty" before the first round; else the store's
    uint64_t seed = 1;
    int rounds = 21;  ///< at most this many rounds are raced
};

struct SeasonRound {
    int fecha = 0;  ///< calendar number of the round
    std::string scene;
    int position = 0;               ///< the player's finishing place
    std::array<int, 5> places{};    ///< the race's result: You, Tiko, Rovan, Bexo, Quen
    std::array<int, 5> awarded{};   ///< the points the result gave each, in the same order
    std::array<int, 5> points{};    ///< the totals after the round, in the same order
};

struct SeasonReport {
    std::vector<SeasonRound> rounds;
    std::vector<std::pair<std::string, int>> table;  ///< the standings at the end, leader first
    bool over = false;  ///< every round is run
    int prize = 0;      ///< coins the last visit to the championship screen paid
    int coinsBalance = 0;
    int champ = 0;  ///< "CHAMP" at the end
    int difficulty = 1;
    double simSeconds = 0;   ///< (s) simulated
    double wallSeconds = 0;  ///< (s)
};

/// Plays the championship in `store` through the screens, as a player would: from the splash
/// to the championship screen, then for each round "NextRace", the driving bot in the player's
/// car to the finish screen, its "Next race" and back on the championship screen; until the
/// season is over or `options.rounds` are raced. A championship already over is begun anew
/// (its "Restart") first. Fails, naming the round and the step, when a step cannot be done.
Result<SeasonReport> PlaySeason(PreferenceStore& store, const SeasonOptions& options);

/// `torvex-sim season [--prefs FILE] [--seed S] [--difficulty D] [--rounds N] [--json]`: a
/// whole championship headless through the screens (PlaySeason), on a store in memory unless
/// --prefs names one. Prints each round's circuit, the player's place and the five drivers'
/// points after it, then the final table, the prize paid and the coin balance. Returns 0 when
/// it ran, 2 for bad arguments or a named store that cannot be used, 3 when a step of the
/// season cannot be done.
int SeasonCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace torvex::sim
