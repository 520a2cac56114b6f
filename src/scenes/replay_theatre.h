#pragma once
// Watching a replay: its race run again in a runtime of its own (ReplayRun) beside the game's,
// which waits where it was, with the watcher's controls over it: pause, slow motion and fast
// forward (0.25× to 4×), ten seconds back and on, a bar to seek with, back to the start, the
// race's cameras, and leaving. Seeking back runs the race again from its start. The race's
// own buttons only show what the player did: the watcher cannot press them.

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/result.h"
#include "replay/replay.h"
#include "scenes/replay_run.h"

namespace torvex {

class Button;
class SceneManager;
class Slider;
class Text;

class ReplayTheatre {
public:
    static constexpr float kSpeeds[] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};

    /// The replay's race at its first frame, or why it cannot be watched. `prepare` is given
    /// each run's runtime before its scene is built (ReplayRunOptions::prepare).
    static Result<std::unique_ptr<ReplayTheatre>> Open(Replay replay, std::function<void(Runtime&)> prepare = {});
    ~ReplayTheatre();

    /// `realSeconds` of watching: the game frames due at the chosen speed; none while paused.
    void Advance(double realSeconds);

    void TogglePause();
    void Slower();
    void Faster();
    /// To frame `frame` (clamped to the replay's end), running the race again from its start
    /// when that lies behind.
    void Seek(size_t frame);
    void Restart() { Seek(0); }
    void Back() { Seek(frame() > TenSeconds() ? frame() - TenSeconds() : 0); }
    void Forward() { Seek(frame() + TenSeconds()); }
    /// The player's car's next camera rig, round from the fourth to the first.
    void NextCamera();
    void Leave() { left_ = true; }

    bool paused() const { return paused_; }
    float speed() const { return kSpeeds[speedIndex_]; }
    bool left() const { return left_; }
    size_t frame() const { return run_->frame(); }
    size_t frames() const { return replay_.frames.size(); }
    const Replay& replay() const { return replay_; }
    ReplayRun& run() { return *run_; }
    /// What to draw: the race and, over it, the controls.
    SceneManager& scenes();

private:
    ReplayTheatre(Replay replay, std::function<void(Runtime&)> prepare);
    Status Reopen();
    void BuildControls();
    void ShowState();
    size_t TenSeconds() const;

    Replay replay_;
    std::function<void(Runtime&)> prepare_;
    std::unique_ptr<ReplayRun> run_;
    bool paused_ = false;
    bool left_ = false;
    size_t speedIndex_ = 2;
    int camera_ = 1;
    double owed_ = 0;  // (s) of game time due but not yet run
    Text* clock_ = nullptr;
    Text* speedText_ = nullptr;
    Slider* bar_ = nullptr;
    Button* playButton_ = nullptr;
};

}  // namespace torvex
