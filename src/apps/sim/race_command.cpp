#include "apps/sim/race_command.h"

#include <chrono>
#include <cmath>
#include <ostream>

#include <nlohmann/json.hpp>

#include "ai/car_engine.h"
#include "apps/sim/args.h"
#include "apps/sim/online_services.h"
#include "apps/sim/sim_store.h"
#include "bot/driving_bot.h"
#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "scenes/race_kit.h"
#include "scenes/scenes.h"
#include "standings/positions_controller.h"
#include "standings/race_result.h"

namespace torvex::sim {
namespace {

struct RaceOptions {
    int circuit = 0;  // 0: a scene given by name
    std::string scene;
    int type = RaceType::Race;
    int laps = 3;
    int difficulty = 1;
    uint64_t seed = 1;
    bool bot = true;
    int pace = 100;  // (%) of the bot's grip it corners and brakes with
    double maxSeconds = 1800;  // (s) of simulated time
    bool nextRace = false;
    bool json = false;
};

int Fail(std::ostream& err, const std::string& why) {
    err << "torvex-sim race: " << why << "\n";
    return 2;
}

/// The racer on each grid slot, slot 0 first.
nlohmann::json GridNames(const PositionsController& pc, const std::vector<GameObject*>& cars, int type) {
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

nlohmann::json Seconds(float s) {
    return std::isfinite(s) ? nlohmann::json(std::round(static_cast<double>(s) * 1000) / 1000) : nlohmann::json();
}

}  // namespace

int RaceCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    Args args(words);
    RaceOptions o;
    auto circuit = args.TakeOption("--circuit");
    auto type = args.TakeInt("--type", 1, 6);
    auto laps = args.TakeInt("--laps", 1, 999);
    auto difficulty = args.TakeInt("--difficulty", 1, 3);
    auto seed = args.TakeInt("--seed", 0, 0x7fffffffffffffff);
    auto driver = args.TakeOption("--driver");
    auto maxSeconds = args.TakeInt("--max-seconds", 1, 24 * 3600);
    auto pace = args.TakeInt("--pace", 30, 100);
    auto prefs = args.TakeOption("--prefs");
    o.nextRace = args.TakeFlag("--next-race");
    o.json = args.TakeFlag("--json");
    if (!args.error().empty()) return Fail(err, args.error());
    if (!args.rest().empty()) return Fail(err, "unexpected '" + args.rest().front() + "'");
    if (!circuit) return Fail(err, "which circuit? (--circuit N or a scene name)");
    if (type) o.type = static_cast<int>(*type);
    if (laps) o.laps = static_cast<int>(*laps);
    if (difficulty) o.difficulty = static_cast<int>(*difficulty);
    if (seed) o.seed = static_cast<uint64_t>(*seed);
    if (maxSeconds) o.maxSeconds = static_cast<double>(*maxSeconds);
    if (pace) o.pace = static_cast<int>(*pace);
    if (driver && *driver != "bot" && *driver != "idle") return Fail(err, "--driver is bot or idle, not '" + *driver + "'");
    o.bot = !driver || *driver == "bot";

    RuntimeConfig config;
    config.seed = o.seed;
    Runtime rt(config);
    RegisterScenes(rt.scenes());
    if (auto n = ParseInt(*circuit, 1, CircuitCatalogue::kCount)) {
        o.circuit = static_cast<int>(*n);
        o.scene = std::string(CircuitCatalogue::BySelection(o.circuit)->scene);
    } else if (const Circuit* c = CircuitCatalogue::BySceneName(*circuit)) {
        o.circuit = c->number;
        o.scene = *circuit;
    } else {
        o.scene = *circuit;
    }
    if (!rt.scenes().IsRegistered(o.scene)) return Fail(err, "no circuit '" + *circuit + "'");

    // A throwaway store unless one is named: a test race must not pay into the player's save.
    Result<PreferenceStore> opened = OpenSimStore(prefs);
    if (!opened) return Fail(err, opened.error());
    PreferenceStore& store = *opened;
    ScopedPlayerPrefs usePrefs(store);
    // What the menus store before a race; every other key stays as it is.
    store.SetInt(prefkeys::kTipoCarrera, o.type);
    if (o.type == RaceType::Race) {
        store.SetInt(prefkeys::kLaps, o.laps);
        store.SetInt(prefkeys::kDifficulty, o.difficulty);
    } else if (o.type == RaceType::Championship) {
        store.SetInt(prefkeys::kLaps, 3);
        o.laps = 3;
    }

    OnlineServices online(rt);
    Input().Reset();

    const auto wallStart = std::chrono::steady_clock::now();
    rt.scenes().LoadSceneNow(o.scene);
    Scene& scene = rt.scenes().active();
    const RaceParts* race = scene.FindSystem<RaceParts>();
    if (!race) return Fail(err, "scene '" + o.scene + "' has no race in it");
    Dot_Truck_Controller* car = race->player;
    PositionsController* positions = race->positions;
    FinishRace* finish = race->finish;
    if (o.bot) {
        // A slower driver than the bot at its best: a player still learning the circuit.
        DrivingBot* bot = AddDrivingBot(scene);
        if (bot && o.pace != 100) {
            bot->lateralGrip *= static_cast<float>(o.pace) / 100;
            bot->braking *= static_cast<float>(o.pace) / 100;
        }
    }

    const bool endsAtFinish = o.type == RaceType::Race || o.type == RaceType::Championship;
    bool finished = false;
    while (rt.time().time < o.maxSeconds) {
        rt.Frame(rt.config().frameTime);
        if (endsAtFinish && finish && finish->shown()) {
            finished = true;
            break;
        }
    }
    if (finished && o.nextRace && o.type == RaceType::Championship) finish->CalculatePositions();
    // The places the finish screen showed; without a finish, the live one.
    const RaceResult* result = positions->result();
    auto timeOf = [result](int carIndex) {
        return result && result->of(carIndex).raceTime ? Seconds(*result->of(carIndex).raceTime) : nlohmann::json();
    };
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    Input().Reset();

    nlohmann::json j;
    j["circuit"] = o.circuit;
    j["scene"] = o.scene;
    j["type"] = o.type;
    j["laps"] = o.laps;
    j["difficulty"] = race->setup.difficulty;
    j["seed"] = o.seed;
    j["finished"] = finished;
    j["sim_seconds"] = std::round(rt.time().fixedTime * 1000) / 1000;
    j["wall_seconds"] = std::round(wall * 1000) / 1000;
    j["frames"] = rt.time().frameCount;
    j["steps"] = rt.time().fixedStepCount;
    j["grid"] = GridNames(*positions, positions->cars, o.type);
    const int coins = result ? result->player().coins : 0;
    j["player"] = {
        {"position", result ? result->player().place : car->getPosition()},
        {"coins", coins},
        {"race_time", timeOf(CarResult::kPlayerCar)},
        {"laps", car->GetLaps()},
        {"best_lap", car->GetLaps() > 0 ? Seconds(car->bestLap()) : nlohmann::json()},
        {"last_lap", car->GetLaps() > 0 ? Seconds(car->lastLap()) : nlohmann::json()},
        {"time_text", car->time ? car->time->text : ""},
    };
    nlohmann::json opponents = nlohmann::json::array();
    for (size_t i = 0; i + 1 < positions->cars.size(); ++i) {
        GameObject* g = positions->cars[i];
        auto* ai = g ? g->GetComponent<CarEngine>() : nullptr;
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

    if (o.json) {
        out << j.dump() << "\n";
    } else {
        out << o.scene << ": " << (finished ? "finished" : "not finished") << " in " << j["sim_seconds"] << " s, P"
            << j["player"]["position"] << ", " << car->GetLaps() << " laps, best " << car->bestLapText() << ", coins "
            << coins << "\n";
    }
    return 0;
}

}  // namespace torvex::sim
