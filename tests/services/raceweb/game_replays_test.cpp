// The game's side of verified laps against the real service: in a challenge the game sends
// the replay of the run up to each new best lap beside the lap report, and the service's own
// re-simulation verifies it.

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "bot/driving_bot.h"
#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "online/race_web_service.h"
#include "platform/http/http_client.h"
#include "platform/prefs/temp_dir.h"
#include "platform/settings/settings.h"
#include "race/dot_truck_controller.h"
#include "replay/replay_keeper.h"
#include "scenes/race_kit.h"
#include "services/raceweb/server_fixture.h"
#include "support/game_context.h"

namespace torvex::raceweb {
namespace {

class GameReplays : public ServiceOnLoopback {
protected:
    void SetUp() override {
        ASSERT_TRUE(store_.AddKey("game", HashApiKey(kGameKey), now_));
        ASSERT_TRUE(store_.SetChallenge({"Week 1", "MonacoGP"}, now_));
        StartServer();  // the game's own check
    }

    Settings ClientSettings() const {
        std::map<std::string, std::string> env = {{"TORVEX_RACEWEB_URL", Url("/")}, {"TORVEX_API_KEY", kGameKey}};
        return Settings::Load("/nonexistent/settings.conf", [env](const std::string& name) {
            auto it = env.find(name);
            return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
    }
    test::TempDir dir_;
};

TEST_F(GameReplays, TheGameSendsEachNewBestLapsRunAndTheServiceVerifiesIt) {
    testing::GameWorld w{RuntimeConfig{.seed = 11}};
    HttpClient http;
    http.PollEachFrame(w.rt);
    Settings settings = ClientSettings();
    RaceWebService web(http, settings);
    ScopedRaceWebService useWeb(web);
    w.prefs.SetInt(prefkeys::kTipoCarrera, static_cast<int>(RaceType::Challenge));
    w.prefs.SetString(prefkeys::kChallengeId, "Week 1");
    w.prefs.SetString(prefkeys::kChallengeTrack, "MonacoGP");
    w.prefs.SetString(prefkeys::kChallengeUsername, "Ana");
    w.prefs.SetString(prefkeys::kChallengeUserId, "4321");
    const std::string scene(CircuitCatalogue::ByChallengeTrack("MonacoGP")->scene);
    w.Load(scene, 0);
    const RaceParts& race = *w.rt.scenes().active().FindSystem<RaceParts>();
    AddDrivingBot(w.rt.scenes().active());
    auto& keeper = w.rt.scenes().kept().CreateObject("Keeper").AddComponent<ReplayKeeper>();
    keeper.folder = dir_.File("replays");
    keeper.Begin(*race.player, race.finish, race.setup, scene);
    std::vector<LapDone> laps;
    race.player->onLap.AddListener([&laps](const LapDone& lap) { laps.push_back(lap); });
    for (int frame = 0; laps.size() < 3 && frame < 60 * 60 * 10; ++frame) w.rt.Frame(w.rt.config().frameTime);
    ASSERT_EQ(laps.size(), 3u);
    // A new best is each lap faster than those before it: the first always.
    std::vector<int64_t> sent;
    float best = 0;
    for (const LapDone& lap : laps)
        if (best == 0 || lap.lapTime < best) {
            best = lap.lapTime;
            sent.push_back(static_cast<long long>(lap.lapTime * 1000.0f));
        }
    // Until the service has every lap report and replay (its reply to each ends its request).
    for (int frame = 0; frame < 60 * 30; ++frame) {
        Result<std::optional<ReplayVerdict>> last = store_.GetReplayVerdict(static_cast<int64_t>(sent.size()));
        if (store_.LapCount() == laps.size() && last && *last) break;
        w.rt.Frame(w.rt.config().frameTime);
    }
    server_->verifier().WaitIdle();
    ASSERT_EQ(store_.LapCount(), laps.size()) << "the lap reports go on as before";
    for (size_t i = 0; i < sent.size(); ++i) {
        Result<std::optional<ReplayVerdict>> verdict = store_.GetReplayVerdict(static_cast<int64_t>(i + 1));
        ASSERT_TRUE(verdict && *verdict) << "replay " << i + 1 << " never arrived";
        EXPECT_EQ((*verdict)->lap.timeMs, sent[i]);
        EXPECT_EQ((*verdict)->state, ReplayState::Verified) << (*verdict)->reason;
    }
    EXPECT_FALSE(store_.GetReplayVerdict(static_cast<int64_t>(sent.size() + 1))->has_value()) << "a slower lap's run sent";
    Lap record = store_.BestLap("Week 1", LapsCounted::Verified)->value();
    EXPECT_EQ(record.timeMs, sent.back());
    EXPECT_EQ(record.username, "Ana");
}

}  // namespace
}  // namespace torvex::raceweb
