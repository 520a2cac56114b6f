/*
 * Turns stored race keys and a scene's name into one RaceSetup, and gives the run its seed.
 * ReadRaceSetup works on whatever store it is handed and leaves the seed alone; BeginRace calls it
 * with the player's store, then draws the seed. The race type is read first, because the lap count
 * and the championship and challenge values depend on it.
 */
#include "scenes/race_setup_reader.h"

#include <algorithm>
#include <optional>

#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene.h"
#include "platform/prefs/player_prefs.h"

namespace torvex {
namespace {

constexpr std::string_view kReader = "Race set-up";

/// The int under `key` when it lies in [lo, hi]; else `fallback`, with a line for a value out
/// of range.
int StoredIn(const PreferenceStore& store, std::string_view key, int lo, int hi, int fallback) {
    std::optional<int> v = StoredInt(store, key, kReader);
    if (!v) return fallback;
    // Both ends are accepted, so with bounds 1 and 3 a stored 3 is kept and a 4 is logged and
    // replaced.
    if (*v >= lo && *v <= hi) return *v;
    Log::Write(std::string(kReader) + ": " + std::string(key) + " " + std::to_string(*v) + " is out of " + std::to_string(lo) +
               ".." + std::to_string(hi) + "; read as " + std::to_string(fallback));
    return fallback;
}

}  // namespace

RaceSetup ReadRaceSetup(const PreferenceStore& store, std::string_view scene) {
    RaceSetup setup;
    setup.type = StoredIn(store, prefkeys::kTipoCarrera, RaceType::Race, RaceType::Challenge, RaceType::Race);
    const Circuit* circuit = CircuitCatalogue::BySceneName(scene);
    // A scene that the catalogue does not list gets circuit 0.
    setup.circuit = circuit ? circuit->number : 0;
    setup.laps = RaceDistance(setup.type, store.GetInt(prefkeys::kLaps));
    // A difficulty past either end is the nearest one, as the opponents have always read it.
    setup.difficulty = std::clamp(StoredInt(store, prefkeys::kDifficulty, kReader).value_or(1), 1, 3);
    setup.livery = StoredIn(store, prefkeys::kSkin, 1, prefkeys::kCarBuyLast + 1, 1);
    // Standings and challenge data stay at their defaults for other race types, even when old keys
    // remain in the store.
    if (setup.type == RaceType::Championship) {
        setup.standings[0] = store.GetInt(prefkeys::kPointsDriver);
        for (int i = 1; i <= 4; ++i) setup.standings[static_cast<size_t>(i)] = store.GetInt(prefkeys::PointsIAKey(i));
    }
    if (setup.type == RaceType::Challenge) {
        setup.challenge.id = store.GetString(prefkeys::kChallengeId);
        setup.challenge.track = store.GetString(prefkeys::kChallengeTrack);
        setup.challenge.username = store.GetString(prefkeys::kChallengeUsername);
        setup.challenge.userNumber = store.GetString(prefkeys::kChallengeUserId);
        setup.challenge.bestTime = store.GetFloat(prefkeys::kChallengeBestTime);
    }
    return setup;
}

RaceSetup BeginRace(Scene& scene) {
    RaceSetup setup = ReadRaceSetup(PlayerPrefs(), scene.name());
    setup.seed = scene.runtime().NextRunSeed();
    // The same seed goes into the set-up and the random source, so a recorded set-up can reproduce
    // the race.
    scene.runtime().random().Seed(setup.seed);
    return setup;
}

}  // namespace torvex
