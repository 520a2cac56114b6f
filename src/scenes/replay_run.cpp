/*
 * Runs a recorded race again in a runtime of its own, with an in-memory store and separate input,
 * and collects the laps it finishes. Open stores the replay's starting preferences, loads the
 * scene, checks that the race built there matches, and then connects the recorded frames and the
 * lap listener. Step and RunTo advance the race. Code that enters the runtime first creates an
 * Installed, so the scenes see the run's store and input instead of the caller's. TraceKeptLap
 * uses all this to extract one lap as a ghost.
 */
#include "scenes/replay_run.h"

#include <optional>

#include "core/prefs_keys.h"
#include "online/race_web_service.h"
#include "platform/engine/log.h"
#include "platform/prefs/player_prefs.h"
#include "race/dot_truck_controller.h"
#include "replay/replay_recorder.h"
#include "scenes/race_kit.h"
#include "scenes/scenes.h"

namespace torvex {

/// The run's store and input on this thread, and no service, while it lives.
class ReplayRun::Installed {
public:
    explicit Installed(ReplayRun& run) : prefs_(run.store_), input_(run.input_), web_(nullptr) {
        if (!run.options_.log) mute_.emplace();
    }

private:
    // Members are undone in reverse order, so the log mute ends first and the store is restored
    // last.
    ScopedPlayerPrefs prefs_;
    ScopedInput input_;
    ScopedRaceWebService web_;
    std::optional<ScopedLogMute> mute_;
};

Result<GhostLap> TraceKeptLap(const Replay& replay) {
    if (replay.lap < 1) return Fail("the replay keeps no lap");
    Result<std::unique_ptr<ReplayRun>> opened = ReplayRun::Open(replay);
    if (!opened) return Fail(opened.error());
    ReplayRun& run = **opened;
    GhostLapRecorder recorder;
    std::optional<GhostLap> kept;
    // Laps count from 1: for kept lap 2, the first finish leaves one entry and the loop goes on,
    // and the second ends it. Sampling comes before the check, so the finishing frame is in the
    // ghost.
    while (!kept && run.Step()) {
        recorder.Sample(*run.race().player);
        if (run.laps().size() >= static_cast<size_t>(replay.lap)) kept = recorder.Take(run.laps().back().lapTime);
    }
    // The times must be exactly equal, as the same seed, inputs and time steps should repeat the
    // lap. No lap at all, when the frames run out first, fails here too.
    if (!kept || kept->lapTime != replay.lapTime)
        return Fail("its lap " + std::to_string(replay.lap) + " came out other than it was kept");
    return std::move(*kept);
}

// The reverse of ReadRaceSetup, so the keys of the two must stay in step. Values are written
// unchecked: a difficulty of 5 reads back as 3, and the set-up comparison in Open is there to
// catch such a difference.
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

ReplayRun::ReplayRun(const Replay& replay, Options options)
    : replay_(replay), options_(options), store_(PreferenceStore::InMemory()) {}

ReplayRun::~ReplayRun() {
    // The scenes go with what they hold in the run's own store and input.
    Installed use(*this);
    // Reset here while the run's store and input are installed; left to member destruction, it
    // would happen after they were gone.
    runtime_.reset();
}

Result<std::unique_ptr<ReplayRun>> ReplayRun::Open(const Replay& replay, Options options) {
    std::unique_ptr<ReplayRun> run(new ReplayRun(replay, options));
    // Declared after the run, so on an early return it is undone before the run's destructor
    // installs its own.
    Installed use(*run);
    RuntimeConfig config;
    config.seed = replay.setup.seed;  // the race is the run's first: its seed is the run's
    config.frameTime = replay.frameTime;
    config.fixedDeltaTime = replay.fixedDeltaTime;
    run->runtime_ = std::make_unique<Runtime>(config);
    SceneManager& scenes = run->runtime_->scenes();
    RegisterScenes(scenes);
    if (!scenes.IsRegistered(replay.scene))
        return Fail("the replay's scene '" + replay.scene + "' is none of this game's");
    // Must come before the scene loads, since the set-up is read from the store while the scene is
    // built.
    StoreRaceStart(run->store_, replay);
    if (options.prepare) options.prepare(*run->runtime_);
    scenes.LoadSceneNow(replay.scene);
    const RaceParts* race = scenes.active().FindSystem<RaceParts>();
    if (!race) return Fail("scene '" + replay.scene + "' has no race in it");
    if (race->setup.circuitHash != replay.setup.circuitHash)
        return Fail("the replay was made on another circuit file than this game's " + replay.scene);
    if (race->setup != replay.setup) return Fail("the replay's set-up is none the menus make");
    run->race_ = race;
    run->player_ = &scenes.kept().CreateObject("ReplayPlayer").AddComponent<ReplayPlayer>();
    run->player_->car = race->player;
    run->player_->pause = race->pause;
    run->player_->frames = replay.frames;
    // The listener keeps the object's address, which stays valid when the unique_ptr is moved to
    // the caller.
    ReplayRun* self = run.get();
    race->player->onLap.AddListener([self](const LapDone& lap) { self->laps_.push_back(lap); });
    run->player_->Begin();
    return run;
}

bool ReplayRun::Step() {
    if (done()) return false;
    Installed use(*this);
    runtime_->Frame(runtime_->config().frameTime);
    ++frame_;
    return true;
}

// The target is a frame number, not a count: from frame 120, RunTo(300) runs 180 frames and
// RunTo(100) none. It stops early once the run is done.
void ReplayRun::RunTo(size_t frame) {
    if (frame_ >= frame || done()) return;
    Installed use(*this);
    while (frame_ < frame && !done()) {
        runtime_->Frame(runtime_->config().frameTime);
        ++frame_;
    }
}

}  // namespace torvex
