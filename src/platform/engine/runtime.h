#pragma once
// The runtime: scenes, the clock, the random source, routines, and the frame loop.
//
// One frame, in order: read input; as many fixed steps as the accumulated scaled time needs
// (each: FixedUpdate of every enabled component, then the scene's systems, which step
// physics and report triggers); Update; resume routines; LateUpdate; draw; move the objects kept
// across loads; remove destroyed objects; apply a pending scene load.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"

namespace torvex {

struct RuntimeConfig {
    /// (s) physics step. 1/60 s: one step per 60 Hz frame, so the car's per-frame inputs reach
    /// every step evenly (1/50 s would beat against the frames: one step, then two). The tyres
    /// stay stable at it because no tyre force may exceed what cancels its slip within a step;
    /// the car tests run at 1/60 and 1/120 s. Half the cost of 1/120 s, which headless races
    /// need.
    float fixedDeltaTime = 1.0f / 60.0f;
    /// (s) headless frame time.
    float frameTime = 1.0f / 60.0f;
    /// Most fixed steps in one frame: a long stall drops time instead of spiralling.
    int maxFixedStepsPerFrame = 8;
    uint64_t seed = 1;
};

enum class FramePhase { Input, Draw };

class Runtime {
public:
    explicit Runtime(RuntimeConfig config = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    SceneManager& scenes() { return *scenes_; }
    Time& time() { return time_; }
    Random& random() { return random_; }
    /// A seed for one run of the simulation that must repeat on its own (a race): the
    /// runtime's own seed the first time, then a new one on each call. The sequence is apart
    /// from the random source: taking a seed draws nothing from it.
    uint64_t NextRunSeed();
    const RuntimeConfig& config() const { return config_; }

    /// One frame of `unscaledDt` seconds of real time.
    void Frame(float unscaledDt);
    /// Headless: `count` frames of the configured frame time.
    void RunFrames(long count);
    /// Headless: frames until `seconds` of unscaled time have passed.
    void RunSeconds(double seconds);

    /// Called once per frame in its phase (input devices, the renderer).
    void AddHook(FramePhase phase, std::function<void()> hook);

    void StartRoutine(Component* owner, Routine routine);
    void StopRoutines(const Component* owner);
    size_t routineCount() const { return routines_.size(); }

private:
    struct RoutineEntry {
        Component* owner;
        Routine routine;
        long startFrame;
        bool cancelled = false;
    };
    void ResumeRoutines();
    template <class F>
    void ForEachScene(F&& f);

    RuntimeConfig config_;
    Time time_;
    Random random_;
    uint64_t runSeeds_ = 0;  // seeds handed out so far
    std::unique_ptr<SceneManager> scenes_;
    std::vector<RoutineEntry> routines_;
    std::vector<std::function<void()>> inputHooks_, drawHooks_;
    bool resuming_ = false;
    double accumulator_ = 0;  // (s) scaled time not yet stepped
};

}  // namespace torvex
