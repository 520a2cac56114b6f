#pragma once
// A ghost: a lap driven before, shown beside the player's as a see-through car that nothing
// collides with, and the gap to it at each sector. It drives the lap on the player's own lap
// clock, from the line, every lap; in time trial each lap faster than it takes its place.
//
// The lap comes from a replay (its kept lap, run again headless off the game's thread by the
// tracer the scene's builder gives) or from the player's own laps as they are driven.

#include <array>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/result.h"
#include "replay/replay.h"

namespace torvex {

class Dot_Truck_Controller;
class Text;

/// Where the car and its four visible wheels are in one game frame.
struct GhostPose {
    Vector3 position;
    Quaternion rotation;
    std::array<Vector3, 4> wheelPositions;     ///< local to the body: FL, FR, RL, RR
    std::array<Quaternion, 4> wheelRotations;  ///< local to the body
};

/// One lap, frame by frame, on its own lap clock.
struct GhostLap {
    float lapTime = 0;                ///< (s)
    std::array<float, 2> sectors{};   ///< (s) the lap clock at "S1" and "S2"
    std::vector<float> clock;         ///< (s) the lap clock of each pose
    std::vector<GhostPose> poses;

    /// The pose at lap clock `t`: the last one at or before it; null past the lap's end.
    const GhostPose* At(float t) const;
};

GhostPose CapturePose(const Dot_Truck_Controller& car);

/// Cuts a car's frames into laps: Sample() once a frame, after the physics; a lap completed
/// since the last sample comes out of Take().
class GhostLapRecorder {
public:
    void Sample(const Dot_Truck_Controller& car);
    /// The lap completed at the last sample, with `lapTime` as the car timed it.
    std::optional<GhostLap> Take(float lapTime);
private:
    GhostLap current_;
    std::optional<GhostLap> done_;
    int laps_ = 0;
    int check_ = 0;
};

/// The lap `replay` was kept for, as it comes out of running it again.
using GhostTracer = std::function<Result<GhostLap>(const Replay&)>;

class GhostCar : public Component {
public:
    // Editor values.
    Dot_Truck_Controller* player = nullptr;  ///< required
    GameObject* body = nullptr;              ///< the see-through car, shown while it drives; required
    std::array<GameObject*, 4> wheels{};     ///< its visible wheels, children of `body`
    Text* gap = nullptr;                     ///< the gap at each sector; may be unset
    bool takeFaster = true;                  ///< each lap of the player's faster than the ghost's becomes it
    /// In a challenge: the challenge whose record holder's lap it races (fetched by the
    /// challenge screen); empty, the circuit's best time-trial lap.
    std::string challengeId;

    /// Races `replay`'s kept lap once `tracer` has traced it, off this thread. Unless told
    /// otherwise first, it races the replay keeper's best lap of the circuit.
    void Race(Replay replay, GhostTracer tracer);
    /// Races `lap` from now on.
    void Race(GhostLap lap);

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

    const GhostLap* lap() const { return lap_ ? &*lap_ : nullptr; }
    bool tracing() const { return tracing_.valid(); }
    /// (s) the gap at the last gate the player passed: negative ahead of the ghost.
    std::optional<float> lastGap() const { return gap_; }

private:
    void Show(bool shown);
    void Gate(int sector, float playerClock);

    std::optional<GhostLap> lap_;
    std::future<Result<GhostLap>> tracing_;
    GhostLapRecorder recorder_;
    std::optional<float> lapDone_;  // the lap time the player just completed
    int check_ = 0;
    std::optional<float> gap_;
    bool shown_ = true;
};

}  // namespace torvex
