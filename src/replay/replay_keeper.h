#pragma once
// The game's own replays, kept in a folder as a player races: the last race that reached its
// finish screen ("last.replay"), and in time trial the run up to each circuit's best lap
// ("best-SCENE.replay", replaced only by a faster lap). In a challenge it sends the race web
// service, beside each lap report, the run up to every lap that is the run's best so far, for
// the service to verify the lap by. It records every race it is told of; the app tells it when
// a race scene is ready and when its scene goes. Put it on an object of the kept scene, like a
// recorder.

#include <optional>
#include <string>
#include <vector>

#include "core/race_setup.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "replay/ghost_car.h"
#include "replay/replay.h"
#include "track/lap_counter.h"

namespace torvex {

class Dot_Truck_Controller;
class FinishRace;

class ReplayKeeper : public Component {
public:
    std::string folder;  ///< where the replays go; made when the first is kept
    GhostTracer tracer;  ///< how a kept lap is run again for its ghost; none, no ghost

    /// A race scene is ready: from its first frame on, its replay is recorded.
    void Begin(Dot_Truck_Controller& car, const FinishRace* finish, const RaceSetup& setup, std::string scene);
    /// The race's scene goes: nothing more of it is kept.
    void End();

    void Update() override;
    void LateUpdate() override;

    bool recording() const { return car_ != nullptr; }
    /// (s) the kept best lap of the circuit being raced in time trial; 0 for none.
    float keptBest() const { return best_; }
    /// The replay of that lap, when it is one of this circuit file.
    const Replay* keptBestReplay() const { return keptBestReplay_ ? &*keptBestReplay_ : nullptr; }

    /// Asks the app to show the replay in `file` (the finish screen's and the circuit
    /// selection's buttons).
    void Watch(const std::string& file) { onWatch.Invoke(file); }
    Event<const std::string&> onWatch;

    static std::string LastRaceFile(const std::string& folder);
    static std::string BestLapFile(const std::string& folder, const std::string& scene);

private:
    void Keep(const std::string& file, int lap, float lapTime);
    /// Posts the run up to `lap` (a challenge lap) to the race web service.
    void Send(const LapDone& lap);

    Dot_Truck_Controller* car_ = nullptr;
    const FinishRace* finish_ = nullptr;
    Replay replay_;  // the race so far; its frames grow each frame
    float best_ = 0;
    std::optional<Replay> keptBestReplay_;
    std::optional<LapDone> newBest_;  // a lap to keep once its frame's sample is in
    float sentBest_ = 0;              // (s) the fastest challenge lap sent in this run
    std::optional<LapDone> toSend_;   // a challenge lap to send once its frame's sample is in
    bool finishKept_ = false;
};

}  // namespace torvex
