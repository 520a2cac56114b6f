/*
 * Turns real time into game time and drives scenes, hooks and routines with it. Frame sets the
 * clock, spends the scaled time in accumulator_ on fixed steps, then goes through the later phases
 * once; RunFrames and RunSeconds just call it repeatedly. Routines sit in routines_, which may
 * change while it is walked, so resuming_ tells StopRoutines when entries must stay in place.
 */
#include "platform/engine/runtime.h"

#include <algorithm>

namespace torvex {

Runtime::Runtime(RuntimeConfig config) : config_(config), random_(config.seed) {
    time_.fixedDeltaTime = config_.fixedDeltaTime;
    scenes_ = std::make_unique<SceneManager>(*this);
}

uint64_t Runtime::NextRunSeed() {
    // The first call returns the seed itself and leaves the count at 1, so the second mixes in 2
    // times the constant.
    if (runSeeds_++ == 0) return config_.seed;
    // splitmix64 of the seed and the count: well spread, and the same sequence every run.
    uint64_t z = config_.seed + runSeeds_ * 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

Runtime::~Runtime() {
    // Routines refer to components: end them before the scenes go.
    routines_.clear();
    // Done by hand: scenes_ is declared before routines_ and would otherwise be destroyed after
    // it, yet a dying scene still calls StopRoutines, which walks that list.
    scenes_.reset();
}

template <class F>
void Runtime::ForEachScene(F&& f) {
    f(scenes_->kept());
    f(scenes_->active());
}

void Runtime::Frame(float unscaledDt) {
    time_.unscaledDeltaTime = unscaledDt;
    time_.deltaTime = unscaledDt * time_.timeScale;
    time_.unscaledTime += unscaledDt;
    time_.time += time_.deltaTime;

    for (auto& hook : inputHooks_) hook();
    ForEachScene([](Scene& s) { s.StartPending(); });

    // A small tolerance keeps 1/60 s frames at exactly two 1/120 s steps despite rounding.
    const double step = time_.fixedDeltaTime;
    accumulator_ += time_.deltaTime;
    int steps = 0;
    while (accumulator_ >= step - 1e-7 && steps < config_.maxFixedStepsPerFrame) {
        accumulator_ -= step;
        ++steps;
        time_.inFixedStep = true;
        float frameDelta = time_.deltaTime;
        // Code that reads deltaTime inside a step gets the step's length; the frame's own value is
        // put back for Update and the routines.
        time_.deltaTime = time_.fixedDeltaTime;
        ForEachScene([](Scene& s) { s.RunFixedUpdate(); });
        ForEachScene([&](Scene& s) { s.StepSystems(time_.fixedDeltaTime); });
        time_.deltaTime = frameDelta;
        time_.inFixedStep = false;
        time_.fixedTime += step;
        ++time_.fixedStepCount;
    }
    // After a 1 s stall with 1/60 s steps, 8 steps run and the remaining 0.87 s is cut to one
    // step, so the next 1/60 s frame runs two.
    if (steps == config_.maxFixedStepsPerFrame) accumulator_ = std::min(accumulator_, step);
    if (accumulator_ < 0) accumulator_ = 0;

    ForEachScene([](Scene& s) { s.RunUpdate(); });
    ResumeRoutines();
    ForEachScene([](Scene& s) { s.RunLateUpdate(); });
    for (auto& hook : drawHooks_) hook();

    scenes_->ApplyKeeps();
    ForEachScene([](Scene& s) { s.FlushDestroyed(); });
    scenes_->ApplyPendingLoad();
    ++time_.frameCount;
}

void Runtime::RunFrames(long count) {
    for (long i = 0; i < count; ++i) Frame(config_.frameTime);
}

void Runtime::RunSeconds(double seconds) {
    double end = time_.unscaledTime + seconds - 1e-9;
    while (time_.unscaledTime < end) Frame(config_.frameTime);
}

void Runtime::AddHook(FramePhase phase, std::function<void()> hook) {
    (phase == FramePhase::Input ? inputHooks_ : drawHooks_).push_back(std::move(hook));
}

void Runtime::StartRoutine(Component* owner, Routine routine) {
    if (!routine.valid()) return;
    routine.Begin();
    if (!routine.done()) routines_.push_back({owner, std::move(routine), time_.frameCount});
}

void Runtime::StopRoutines(const Component* owner) {
    // Marked, not erased: this may run from inside a routine while the list is walked.
    for (auto& e : routines_) {
        if (e.owner != owner) continue;
        e.cancelled = true;
        e.routine = Routine{};
    }
    if (!resuming_) std::erase_if(routines_, [](const RoutineEntry& e) { return e.cancelled; });
}

void Runtime::ResumeRoutines() {
    // By index: a resumed routine may start another one.
    resuming_ = true;
    for (size_t i = 0; i < routines_.size(); ++i) {
        auto& e = routines_[i];
        if (e.cancelled || e.startFrame == time_.frameCount) continue;  // a new one waits a frame
        // A disabled owner pauses its routines, their timed waits included.
        if (e.owner && !e.owner->isActiveAndEnabled()) continue;
        // Held in a local while it runs, so StopRoutines can clear the entry without destroying a
        // running coroutine. A routine started meanwhile may reallocate the list and leave e
        // dangling, hence the fresh look-up by index below.
        Routine r = std::move(e.routine);
        r.Tick(time_.deltaTime);
        if (!routines_[i].cancelled) routines_[i].routine = std::move(r);
    }
    resuming_ = false;
    std::erase_if(routines_, [](const RoutineEntry& e) { return e.cancelled || e.routine.done(); });
}

}  // namespace torvex
