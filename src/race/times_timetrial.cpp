/*
 * Resolves the leaderboard key in two steps, circuit name to setting, then setting to configured
 * value; if either finds nothing, key is left as it was.
 */
#include "race/times_timetrial.h"

#include "core/circuit_catalogue.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/settings/settings.h"

namespace torvex {

void TimesTimetrial::Start() {
    circuit = scene().name();
    Log::Write(circuit);
    auto setting = CircuitCatalogue::LeaderboardSetting(circuit);
    if (!setting) return;
    if (auto id = Settings::Current().Leaderboard(*setting)) key = *id;
    Log::Write(circuit == "GranBretaña" ? std::string("Key GB") : "Key " + circuit);
}

}  // namespace torvex
