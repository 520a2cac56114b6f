/*
 * Runs one race without a window, from command-line words to a printed report. The words are
 * parsed and checked before anything is built; then come the seeded runtime, the store with the
 * values the menus would have left there, the online services and the scene. The driver and the
 * recorder need the loaded scene's objects, so they follow the load and precede the first frame.
 * Frames run to the finish screen or the time limit, after which the same state feeds the replay
 * file and the report.
 */
#include "apps/sim/race_command.h"

#include <chrono>
#include <cmath>
#include <ostream>

#include "apps/sim/args.h"
#include "apps/sim/online_services.h"
#include "apps/sim/race_report.h"
#include "apps/sim/sim_store.h"
#include "bot/driving_bot.h"
#include "bot/keys_driver.h"
#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "scenes/circuits/circuit_file.h"
#include "scenes/circuits/circuit_scenes.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "replay/replay_recorder.h"
#include "scenes/race_kit.h"
#include "scenes/scenes.h"
#include "standings/wallet.h"

namespace torvex::sim {
namespace {

struct RaceOptions {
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
    std::optional<std::string> replay;  // the file the race's replay goes to
};

int Fail(std::ostream& err, const std::string& why) {
    err << "torvex-sim race: " << why << "\n";
    return 2;
}

}  // namespace

int RaceCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    Args args(words);
    RaceOptions o;
    auto circuit = args.TakeOption("--circuit");
    auto type = args.TakeInt("--type", 1, 6);
    auto laps = args.TakeInt("--laps", 1, 999);
    auto difficulty = args.TakeInt("--difficulty", 1, 3);
    // The upper limit is the largest signed 64-bit value, so the later cast to uint64_t keeps the
    // number as it is.
    auto seed = args.TakeInt("--seed", 0, 0x7fffffffffffffff);
    auto driver = args.TakeOption("--driver");
    auto maxSeconds = args.TakeInt("--max-seconds", 1, 24 * 3600);
    auto pace = args.TakeInt("--pace", 30, 100);
    auto prefs = args.TakeOption("--prefs");
    o.replay = args.TakeOption("--replay");
    o.nextRace = args.TakeFlag("--next-race");
    o.json = args.TakeFlag("--json");
    // These checks hold only once all options have been taken: whatever is still among the words
    // then is unknown to this command.
    if (!args.error().empty()) return Fail(err, args.error());
    if (!args.rest().empty()) return Fail(err, "unexpected '" + args.rest().front() + "'");
    if (!circuit) return Fail(err, "which circuit? (--circuit N or a scene name)");
    if (type) o.type = static_cast<int>(*type);
    if (laps) o.laps = static_cast<int>(*laps);
    if (difficulty) o.difficulty = static_cast<int>(*difficulty);
    if (seed) o.seed = static_cast<uint64_t>(*seed);
    if (maxSeconds) o.maxSeconds = static_cast<double>(*maxSeconds);
    if (pace) o.pace = static_cast<int>(*pace);
    if (driver && *driver != "bot" && *driver != "idle" && *driver != "keys")
        return Fail(err, "--driver is bot, keys or idle, not '" + *driver + "'");
    o.bot = !driver || *driver == "bot";
    const bool keys = driver && *driver == "keys";
    // Refused here, before the race runs, rather than when the replay is written at the end.
    if (o.replay && o.replay->empty()) return Fail(err, "--replay names no file");

    RuntimeConfig config;
    config.seed = o.seed;
    Runtime rt(config);
    RegisterScenes(rt.scenes());
    o.scene = *circuit;
    // A number from 1 to kCount selects a catalogue circuit, and that range is why the result is
    // used without a null test. Other text, 0 included, stays as a scene name and has to pass
    // IsRegistered.
    if (auto n = ParseInt(*circuit, 1, CircuitCatalogue::kCount))
        o.scene = std::string(CircuitCatalogue::BySelection(static_cast<int>(*n))->scene);
    if (!rt.scenes().IsRegistered(o.scene)) return Fail(err, "no circuit '" + *circuit + "'");

    // A throwaway store unless one is named: a test race must not pay into the player's save.
    Result<PreferenceStore> opened = OpenSimStore(prefs);
    if (!opened) return Fail(err, opened.error());
    PreferenceStore& store = *opened;
    ScopedPlayerPrefs usePrefs(store);
    // What the menus store before a race; every other key stays as it is.
    store.SetInt(prefkeys::kTipoCarrera, o.type);
    // --laps and --difficulty count for a plain race only; a championship race gets its fixed lap
    // count, and the other types leave both keys untouched.
    if (o.type == RaceType::Race) {
        store.SetInt(prefkeys::kLaps, o.laps);
        store.SetInt(prefkeys::kDifficulty, o.difficulty);
    } else if (o.type == RaceType::Championship) {
        store.SetInt(prefkeys::kLaps, kChampionshipLaps);
    }
    // Taken before the scene runs, since the race may pay coins and the replay needs the balance
    // it began with.
    const int coinsBefore = Wallet(store).Balance();

    OnlineServices online(rt);
    Input().Reset();

    // A circuit whose file is refused builds an empty scene: say which file and why.
    if (const Circuit* c = CircuitCatalogue::BySceneName(o.scene))
        if (Result<circuits::CircuitData> file = circuits::LoadCatalogueCircuit(c->number, c->scene); !file)
            return Fail(err, file.error());
    const auto wallStart = std::chrono::steady_clock::now();
    rt.scenes().LoadSceneNow(o.scene);
    Scene& scene = rt.scenes().active();
    const RaceParts* race = scene.FindSystem<RaceParts>();
    if (!race) return Fail(err, "scene '" + o.scene + "' has no race in it");
    Dot_Truck_Controller* car = race->player;
    FinishRace* finish = race->finish;
    if (o.bot) {
        // A slower driver than the bot at its best: a player still learning the circuit.
        DrivingBot* bot = AddDrivingBot(scene);
        // --pace 80 multiplies both figures by 0.8, so the bot corners and brakes with 80 % of its
        // grip; 100 leaves them exactly as they are.
        if (bot && o.pace != 100) {
            bot->lateralGrip *= static_cast<float>(o.pace) / 100;
            bot->braking *= static_cast<float>(o.pace) / 100;
        }
    }
    KeysDriver* keysDriver = keys ? AddKeysDriver(scene, o.seed) : nullptr;
    ReplayRecorder* recorder = nullptr;
    if (o.replay) {
        recorder = &rt.scenes().kept().CreateObject("ReplayRecorder").AddComponent<ReplayRecorder>();
        recorder->car = car;
    }

    // With the other types the loop below runs to maxSeconds even if a finish screen shows.
    const bool endsAtFinish = o.type == RaceType::Race || o.type == RaceType::Championship;
    bool finished = false;
    // The limit is in game time and each pass runs one frame of the configured length, so the
    // machine's speed does not decide where the race ends. The test precedes the frame, so the
    // last one may overshoot the limit slightly.
    while (rt.time().time < o.maxSeconds) {
        rt.Frame(rt.config().frameTime);
        if (endsAtFinish && finish && finish->shown()) {
            finished = true;
            break;
        }
    }
    // finished implies that finish is not null. The call has to precede the report, which then
    // reads the store as the call left it; in a plain race --next-race does nothing.
    if (finished && o.nextRace && o.type == RaceType::Championship) finish->CalculatePositions();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    Input().Reset();

    if (recorder) {
        Replay replay{std::string(GameVersion()), o.scene, race->setup, coinsBefore, 0, 0, rt.config().frameTime,
                      rt.config().fixedDeltaTime, recorder->frames()};
        if (Status s = WriteReplay(*o.replay, replay); !s) {
            err << "torvex-sim race: " << s.error() << "\n";
            return 1;
        }
    }
    nlohmann::json j = RaceReport(rt, *race, store, finished, wall);
    // What a person at the keys would have lived through.
    if (keysDriver)
        j["keys_driver"] = {{"resets", keysDriver->resets()},
                            {"off_road", keysDriver->offRoad()},
                            {"highest_m", std::round(keysDriver->highest() * 100) / 100}};
    if (o.json) out << j.dump() << "\n";
    else out << RaceSummary(j, car->bestLapText()) << "\n";
    return 0;
}

}  // namespace torvex::sim
