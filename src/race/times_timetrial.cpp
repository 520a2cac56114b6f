/*
 * Looks up the running scene's leaderboard key at Start and, on a car in time trial, listens for
 * finished laps and stores those that beat the stored best.
 */
#include "race/times_timetrial.h"

#include <cmath>

#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "platform/prefs/player_prefs.h"
#include "race/dot_truck_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/settings/settings.h"

namespace torvex {

float TimesTimetrial::StoredBest(const PreferenceStore& store, std::string_view scene) {
    const std::string k = prefkeys::TimeTrialBestKey(scene);
    if (!store.HasKey(k)) return 0;
    const float best = store.GetFloat(k);
    // A stored NaN, infinity, zero or negative reads as no best, so the next timed lap replaces
    // it.
    return std::isfinite(best) && best > 0 ? best : 0;
}

void TimesTimetrial::Start() {
    circuit = scene().name();
    if (auto* car = gameObject().GetComponent<Dot_Truck_Controller>(); car && car->raceType() == RaceType::TimeTrial) {
        car->onLap.AddListener([this](const LapDone& lap) {
            PreferenceStore& store = PlayerPrefs();
            // Read again at each lap, so a lap is measured against what earlier ones stored: after
            // 82.5, a lap of 82.1 is written and then 82.3 is not.
            const float best = StoredBest(store, circuit);
            if (lap.lapTime > 0 && (best == 0 || lap.lapTime < best))
                store.SetFloat(prefkeys::TimeTrialBestKey(circuit), lap.lapTime);
        });
    }
    Log::Write(circuit);
    auto setting = CircuitCatalogue::LeaderboardSetting(circuit);
    if (!setting) return;
    if (auto id = Settings::Current().Leaderboard(*setting)) key = *id;
    Log::Write(circuit == "GranBretaña" ? std::string("Key GB") : "Key " + circuit);
}

}  // namespace torvex
