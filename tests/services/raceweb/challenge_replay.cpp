#include "services/raceweb/challenge_replay.h"

#include <optional>

#include "bot/driving_bot.h"
#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "race/dot_truck_controller.h"
#include "replay/replay_recorder.h"
#include "scenes/race_kit.h"
#include "support/game_context.h"

namespace torvex::test {

ChallengeEntry Driver(std::string id, std::string track) { return {std::move(id), std::move(track), "Ana", "4321", 0}; }

Result<ChallengeLap> DriveChallengeLap(const ChallengeEntry& who, uint64_t seed, int lap) {
    const Circuit* circuit = CircuitCatalogue::ByChallengeTrack(who.track);
    if (!circuit) return Fail("no circuit has the challenge track " + who.track);
    testing::GameWorld w{RuntimeConfig{.seed = seed}};
    w.prefs.SetInt(prefkeys::kTipoCarrera, static_cast<int>(RaceType::Challenge));
    w.prefs.SetString(prefkeys::kChallengeId, who.id);
    w.prefs.SetString(prefkeys::kChallengeTrack, who.track);
    w.prefs.SetString(prefkeys::kChallengeUsername, who.username);
    w.prefs.SetString(prefkeys::kChallengeUserId, who.userNumber);
    w.Load(circuit->scene, 0);
    const RaceParts& race = *w.rt.scenes().active().FindSystem<RaceParts>();
    AddDrivingBot(w.rt.scenes().active());
    auto& recorder = w.rt.scenes().kept().CreateObject("Recorder").AddComponent<ReplayRecorder>();
    recorder.car = race.player;
    std::optional<LapDone> done;
    race.player->onLap.AddListener([&](const LapDone& l) {
        if (l.lap == lap) done = l;
    });
    for (int frame = 0; !done && frame < 60 * 60 * 10; ++frame) w.rt.Frame(w.rt.config().frameTime);
    if (!done) return Fail("the bot drove no lap " + std::to_string(lap) + " on " + std::string(circuit->scene));
    ChallengeLap out;
    out.replay = {std::string(GameVersion()), std::string(circuit->scene), race.setup, 0, lap, done->lapTime,
                  w.rt.config().frameTime, w.rt.config().fixedDeltaTime, recorder.frames()};
    out.claim = {who.id, who.track, who.username, who.userNumber,
                 static_cast<int64_t>(static_cast<long long>(done->lapTime * 1000.0f)), 0};
    return out;
}

}  // namespace torvex::test
