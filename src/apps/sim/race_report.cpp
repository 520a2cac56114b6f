/*
 * Turns the state of a race in a runtime into one JSON object, and that object into a line of
 * text. RaceReport reads the scene's parts, taking places, coins and race times from the race
 * result when there is one. RaceSummary works on the JSON alone, plus the best-lap text, so both
 * outputs carry the same figures. Times that do not exist yet are written as null.
 */
#include "apps/sim/race_report.h"

#include <cmath>

#include "ai/car_engine.h"
#include "core/prefs_keys.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/preference_store.h"
#include "race/dot_truck_controller.h"
#include "scenes/race_kit.h"
#include "standings/positions_controller.h"
#include "standings/race_result.h"

namespace torvex::sim {
namespace {

/// The racer on each grid slot, slot 0 first.
nlohmann::json GridNames(const PositionsController& pc, const std::vector<GameObject*>& cars, int type) {
    // A championship has its own grid of driver names; for the other types the names come from the
    // cars. Missing or inactive cars are skipped, so [A, none, B] gives [A, B] and an index here
    // is not a car index.
    nlohmann::json grid = nlohmann::json::array();
    if (type == RaceType::Championship) {
        for (const Cars& c : pc.championshipGrid()) grid.push_back(c.driver);
        return grid;
    }
    for (size_t i = 0; i < cars.size(); ++i) {
        if (!cars[i] || !cars[i]->activeInHierarchy()) continue;
        grid.push_back(cars[i]->GetComponent<Dot_Truck_Controller>() ? std::string("You") : cars[i]->name);
    }
    return grid;
}

// Rounds to milliseconds, 83.45678 to 83.457, and turns infinity or NaN into null, as JSON has no
// number for them. The widening to double comes first, or the float's own inexact digits would
// show in the output.
nlohmann::json Seconds(float s) {
    return std::isfinite(s) ? nlohmann::json(std::round(static_cast<double>(s) * 1000) / 1000) : nlohmann::json();
}

}  // namespace

nlohmann::json RaceReport(Runtime& rt, const RaceParts& race, const PreferenceStore& store, bool finished,
                          double wallSeconds) {
    const Dot_Truck_Controller* car = race.player;
    const PositionsController* positions = race.positions;
    const RaceSetup& setup = race.setup;
    // The places the finish screen showed; without a finish, the live one.
    const RaceResult* result = positions->result();
    auto timeOf = [result](int carIndex) {
        return result && result->of(carIndex).raceTime ? Seconds(*result->of(carIndex).raceTime) : nlohmann::json();
    };

    nlohmann::json j;
    j["circuit"] = setup.circuit;
    j["scene"] = rt.scenes().activeName();
    j["type"] = setup.type;
    j["laps"] = setup.laps;
    j["difficulty"] = setup.difficulty;
    j["seed"] = setup.seed;
    j["finished"] = finished;
    j["sim_seconds"] = std::round(rt.time().fixedTime * 1000) / 1000;
    j["wall_seconds"] = std::round(wallSeconds * 1000) / 1000;
    j["frames"] = rt.time().frameCount;
    j["steps"] = rt.time().fixedStepCount;
    j["grid"] = GridNames(*positions, positions->cars, setup.type);
    j["player"] = {
        {"position", result ? result->player().place : car->getPosition()},
        {"coins", result ? result->player().coins : 0},
        {"race_time", timeOf(CarResult::kPlayerCar)},
        {"laps", car->GetLaps()},
        {"best_lap", car->GetLaps() > 0 ? Seconds(car->bestLap()) : nlohmann::json()},
        {"last_lap", car->GetLaps() > 0 ? Seconds(car->lastLap()) : nlohmann::json()},
        {"time_text", car->time ? car->time->text : ""},
    };
    nlohmann::json opponents = nlohmann::json::array();
    // Leaves out the last entry of cars. It is written as i + 1 < size() because size() - 1 would
    // wrap round on an empty list.
    for (size_t i = 0; i + 1 < positions->cars.size(); ++i) {
        GameObject* g = positions->cars[i];
        auto* ai = g ? g->GetComponent<CarEngine>() : nullptr;
        // i remains the car's index when others are skipped, so result->of(i) still finds the
        // right car.
        if (!ai || !g->activeInHierarchy()) continue;
        opponents.push_back({{"name", g->name},
                             {"laps", ai->GetLaps()},
                             {"position", result ? result->of(static_cast<int>(i)).place : 0},
                             {"race_time", timeOf(static_cast<int>(i))},
                             {"resets", ai->resets()},
                             {"best_lap", ai->GetLaps() > 0 ? Seconds(ai->bestLap()) : nlohmann::json()}});
    }
    j["opponents"] = opponents;
    j["coins_balance"] = store.GetInt(prefkeys::kCoins);
    return j;
}

std::string RaceSummary(const nlohmann::json& j, const std::string& bestLapText) {
    const auto& p = j["player"];
    // dump() would keep the quotes round a string, hence get for the scene name; the numbers have
    // none.
    return j["scene"].get<std::string>() + ": " + (j["finished"].get<bool>() ? "finished" : "not finished") + " in " +
           j["sim_seconds"].dump() + " s, P" + p["position"].dump() + ", " + p["laps"].dump() + " laps, best " +
           bestLapText + ", coins " + p["coins"].dump();
}

}  // namespace torvex::sim
