#pragma once
// The report of a headless race, shared by `race` and `replay`: the same race gives the same
// report, whichever of the two ran it (but for the wall-clock figure).

#include <string>

#include <nlohmann/json.hpp>

namespace torvex {
class PreferenceStore;
class Runtime;
struct RaceParts;
}  // namespace torvex

namespace torvex::sim {

/// The race of `race` as it stands in `rt`: the set-up, the time run, the grid, every car's
/// place (the result's, once there is one; the player's live place before) and race time, and
/// the balance `store` holds.
nlohmann::json RaceReport(Runtime& rt, const RaceParts& race, const PreferenceStore& store, bool finished,
                          double wallSeconds);

/// The report in one line: the scene, finished or not, the time, the place, laps, the best lap
/// as the car shows it, and the coins.
std::string RaceSummary(const nlohmann::json& report, const std::string& bestLapText);

}  // namespace torvex::sim
