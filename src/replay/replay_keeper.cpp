#include "replay/replay_keeper.h"

#include <exception>
#include <filesystem>

#include "online/race_web_service.h"
#include "platform/engine/assert.h"
#include "platform/engine/log.h"
#include "platform/engine/runtime.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "replay/replay_recorder.h"
#include "standings/wallet.h"

namespace torvex {

std::string ReplayKeeper::LastRaceFile(const std::string& folder) { return folder + "/last.replay"; }

std::string ReplayKeeper::BestLapFile(const std::string& folder, const std::string& scene) {
    return folder + "/best-" + scene + ".replay";
}

void ReplayKeeper::Begin(Dot_Truck_Controller& car, const FinishRace* finish, const RaceSetup& setup, std::string scene) {
    car_ = &car;
    finish_ = finish;
    finishKept_ = false;
    newBest_.reset();
    replay_ = {std::string(GameVersion()), std::move(scene), setup, Wallet().Balance(), 0, 0,
               runtime().config().frameTime, runtime().config().fixedDeltaTime, {}};
    best_ = 0;
    keptBestReplay_.reset();
    sentBest_ = 0;
    toSend_.reset();
    if (setup.type == RaceType::Challenge) {
        // Only a lap faster than the run's earlier ones can be the driver's best: the others'
        // runs are not sent.
        car.onLap.AddListener([this, &car](const LapDone& lap) {
            if (car_ != &car || lap.lapTime <= 0 || (sentBest_ > 0 && lap.lapTime >= sentBest_)) return;
            sentBest_ = lap.lapTime;
            toSend_ = lap;
        });
        return;
    }
    if (setup.type != RaceType::TimeTrial) return;
    car.onLap.AddListener([this, &car](const LapDone& lap) {
        if (car_ != &car || lap.lapTime <= 0 || (best_ > 0 && lap.lapTime >= best_)) return;
        best_ = lap.lapTime;
        newBest_ = lap;
    });
    // The best so far is the kept one's, when it is a replay of this circuit file that this
    // game reads; any other is replaced by the first lap.
    const std::string file = BestLapFile(folder, replay_.scene);
    if (std::error_code ec; !std::filesystem::exists(file, ec)) return;
    Result<Replay> kept = ReadReplay(file);
    if (!kept) {
        Log::Write(kept.error() + "; the next lap takes its place");
        return;
    }
    if (kept->setup.circuitHash != setup.circuitHash) return;
    best_ = kept->lapTime;
    keptBestReplay_ = std::move(*kept);
}

void ReplayKeeper::End() { car_ = nullptr; }

void ReplayKeeper::Update() {
    if (car_) replay_.frames.push_back(SampleInput(*car_, time()));
}

void ReplayKeeper::LateUpdate() {
    if (!car_) return;
    // The lap ended in this frame's steps, the finish screen came up in its frame: the
    // replay reaches this frame, no further.
    if (newBest_) {
        Keep(BestLapFile(folder, replay_.scene), newBest_->lap, newBest_->lapTime);
        newBest_.reset();
    }
    if (toSend_) {
        Send(*toSend_);
        toSend_.reset();
    }
    if (finish_ && finish_->shown() && !finishKept_) {
        finishKept_ = true;
        Keep(LastRaceFile(folder), 0, 0);
    }
}

void ReplayKeeper::Send(const LapDone& lap) {
    RaceWebService* service = RaceWeb();
    if (!service) {
        Log::Write("Lap replay not sent: no race web service");
        return;
    }
    Replay sent = replay_;
    sent.lap = lap.lap;
    sent.lapTime = lap.lapTime;
    const ChallengeEntry& c = replay_.setup.challenge;
    // The lap's time as its lap report gives it: single precision, truncated.
    const LapReport report{c.id, c.track, c.username, c.userNumber, static_cast<long long>(lap.lapTime * 1000.0f)};
    try {
        StartRoutine(LogReplyBody(service->PostLapReplay(report, EncodeReplay(sent)),
                                  "Lap replay " + std::to_string(report.timeMs) + " ms: "));
    } catch (const std::exception& e) {
        Log::Write(std::string("Lap replay not sent: ") + e.what());
    }
}

void ReplayKeeper::Keep(const std::string& file, int lap, float lapTime) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    replay_.lap = lap;
    replay_.lapTime = lapTime;
    if (Status s = WriteReplay(file, replay_); !s) {
        Log::Write(s.error());
        return;
    }
    Log::Write("Replay kept: " + file);
}

}  // namespace torvex
