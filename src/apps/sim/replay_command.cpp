#include "apps/sim/replay_command.h"

#include <chrono>
#include <ostream>

#include "apps/sim/args.h"
#include "apps/sim/race_report.h"
#include "core/prefs_keys.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "replay/replay_recorder.h"
#include "scenes/race_kit.h"
#include "scenes/scenes.h"

namespace torvex::sim {
namespace {

/// What the menus and the garage would have stored for the replay's race, and what it began
/// with: the scene's builder reads its set-up from here, the car its driving options.
void StoreRaceStart(PreferenceStore& store, const Replay& r) {
    const RaceSetup& s = r.setup;
    store.SetInt(prefkeys::kTipoCarrera, s.type);
    store.SetInt(prefkeys::kLaps, s.laps);
    store.SetInt(prefkeys::kDifficulty, s.difficulty);
    store.SetInt(prefkeys::kSkin, s.livery);
    if (s.type == RaceType::Challenge) {
        store.SetString(prefkeys::kChallengeId, s.challenge.id);
        store.SetString(prefkeys::kChallengeTrack, s.challenge.track);
        store.SetString(prefkeys::kChallengeUsername, s.challenge.username);
        store.SetString(prefkeys::kChallengeUserId, s.challenge.userNumber);
        store.SetFloat(prefkeys::kChallengeBestTime, s.challenge.bestTime);
    }
    if (s.type == RaceType::Championship) {
        store.SetInt(prefkeys::kPointsDriver, s.standings[0]);
        for (int i = 1; i <= 4; ++i) store.SetInt(prefkeys::PointsIAKey(i), s.standings[static_cast<size_t>(i)]);
    }
    store.SetInt(prefkeys::kCoins, r.coins);
    // The options as the car had them in the first frame, before anything ran on the track.
    if (!r.frames.empty()) {
        store.SetString(prefkeys::kControls, r.frames.front().tilt ? prefkeys::kGyro : prefkeys::kTouch);
        store.SetInt(prefkeys::kDamage, r.frames.front().damage ? 1 : 0);
    }
}

}  // namespace

int ReplayCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    Args args(words);
    const bool json = args.TakeFlag("--json");
    auto fail = [&err](const std::string& why, int status) {
        err << "torvex-sim replay: " << why << "\n";
        return status;
    };
    if (!args.error().empty()) return fail(args.error(), 2);
    if (args.rest().size() != 1 || args.rest().front().starts_with("--"))
        return fail(args.rest().empty() ? "which replay? (a file)" : "unexpected '" + args.rest().back() + "'", 2);
    Result<Replay> read = ReadReplay(args.rest().front());
    if (!read) return fail(read.error(), 3);
    const Replay& replay = *read;

    RuntimeConfig config;
    config.seed = replay.setup.seed;  // the race is the run's first: its seed is the run's
    config.frameTime = replay.frameTime;
    config.fixedDeltaTime = replay.fixedDeltaTime;
    Runtime rt(config);
    RegisterScenes(rt.scenes());
    if (!rt.scenes().IsRegistered(replay.scene))
        return fail("the replay's scene '" + replay.scene + "' is none of this game's", 3);
    PreferenceStore store = PreferenceStore::InMemory();
    ScopedPlayerPrefs usePrefs(store);
    StoreRaceStart(store, replay);
    Input().Reset();

    const auto wallStart = std::chrono::steady_clock::now();
    rt.scenes().LoadSceneNow(replay.scene);
    const RaceParts* race = rt.scenes().active().FindSystem<RaceParts>();
    if (!race) return fail("scene '" + replay.scene + "' has no race in it", 3);
    if (race->setup.circuitHash != replay.setup.circuitHash)
        return fail("the replay was made on another circuit file than this game's " + replay.scene, 3);
    if (race->setup != replay.setup) return fail("the replay's set-up is none the menus make", 3);
    auto& player = rt.scenes().kept().CreateObject("ReplayPlayer").AddComponent<ReplayPlayer>();
    player.car = race->player;
    player.pause = race->pause;
    player.frames = replay.frames;
    player.Begin();
    for (size_t i = 0; i < replay.frames.size(); ++i) rt.Frame(rt.config().frameTime);
    const bool finished = race->setup.ranked() && race->finish && race->finish->shown();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    Input().Reset();

    const nlohmann::json j = RaceReport(rt, *race, store, finished, wall);
    if (json) out << j.dump() << "\n";
    else out << RaceSummary(j, race->player->bestLapText()) << "\n";
    return 0;
}

}  // namespace torvex::sim
