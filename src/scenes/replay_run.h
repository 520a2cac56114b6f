#pragma once
// A replay's race run again headless, in a runtime, a store and an input of its own: to check
// a lap, to follow the car round (a ghost) or to show the race again. Whatever the race does
// happens inside the calls below, with its store and input installed on the calling thread,
// no race web service and, unless asked, no log lines; the thread's own are put back after
// each call. So a run may go on beside a race the devices drive, on the same thread or on
// another; one run is used by one thread at a time.

#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/result.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/preference_store.h"
#include "replay/ghost_car.h"
#include "replay/replay.h"
#include "track/lap_counter.h"

namespace torvex {

struct RaceParts;
class ReplayPlayer;

struct ReplayRunOptions {
    bool log = false;  ///< the race's own log lines are written, as in the race it was
    /// Called with the run's runtime before the race's scene is built: where a window
    /// attaches its view, so the scene is dressed to be drawn.
    std::function<void(Runtime&)> prepare;
};

class ReplayRun {
public:
    using Options = ReplayRunOptions;

    /// The replay's race built and ready for its first frame; or one line saying why it cannot
    /// be: a scene that is none of this game's or holds no race, a circuit file other than the
    /// one it was made on, or a set-up the menus cannot make.
    static Result<std::unique_ptr<ReplayRun>> Open(const Replay& replay, Options options = {});
    ~ReplayRun();
    ReplayRun(const ReplayRun&) = delete;
    ReplayRun& operator=(const ReplayRun&) = delete;

    /// Runs the next game frame; false, running none, once every sample has been played.
    bool Step();
    /// Runs up to `frame` frames in all (or to the end, if it comes first).
    void RunTo(size_t frame);
    void RunToEnd() { RunTo(replay_.frames.size()); }

    size_t frame() const { return frame_; }  ///< game frames run
    bool done() const { return frame_ >= replay_.frames.size(); }

    const Replay& replay() const { return replay_; }
    Runtime& runtime() { return *runtime_; }
    const RaceParts& race() const { return *race_; }
    PreferenceStore& store() { return store_; }
    /// The player's laps as they were completed in the run.
    const std::vector<LapDone>& laps() const { return laps_; }

private:
    class Installed;
    ReplayRun(const Replay& replay, Options options);

    Replay replay_;
    Options options_;
    PreferenceStore store_;
    VirtualInput input_;
    std::unique_ptr<Runtime> runtime_;
    const RaceParts* race_ = nullptr;
    ReplayPlayer* player_ = nullptr;
    size_t frame_ = 0;
    std::vector<LapDone> laps_;
};

/// The lap `replay` was kept for, run again: what a ghost drives. Fails when the replay keeps
/// no lap, cannot be run, or its lap comes out other than it was kept.
Result<GhostLap> TraceKeptLap(const Replay& replay);

/// What the menus and the garage would have stored for `replay`'s race, and what it began
/// with: a race scene's builder reads its set-up from here, the car its driving options.
void StoreRaceStart(PreferenceStore& store, const Replay& replay);

}  // namespace torvex
