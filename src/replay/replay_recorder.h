#pragma once
// Recording a race and playing it again. Both go on an object of the kept scene
// (SceneManager::kept()), whose components' frame comes before the race scene's.
//
// A recorder samples what the race will read as each game frame starts its components' work.
// A player sets most of a frame's sample at the end of the frame before it (the first before
// the race's first frame), which is where a window takes a player's taps and clicks: the input
// the race then reads, the time scale the frame runs at, and what the race's screens did to
// it between frames (DRS opened, the car put back, the driving options changed). The pause
// state it sets where it was sampled, at the frame's own start: a pause menu worked by keys
// changes it there, after the frame's time is fixed.

#include <vector>

#include "platform/engine/component.h"
#include "replay/replay.h"

namespace torvex {

class Dot_Truck_Controller;
class PauseControl;
struct Time;

/// What the player's side of the race reads now, in the frame `clock` runs, and where the
/// race's screens have left it.
InputFrame SampleInput(const Dot_Truck_Controller& car, const Time& clock);

/// Keeps every game frame's sample from the frame it starts in.
class ReplayRecorder : public Component {
public:
    Dot_Truck_Controller* car = nullptr;  ///< required: the player's car

    void Update() override;

    const std::vector<InputFrame>& frames() const { return frames_; }

private:
    std::vector<InputFrame> frames_;
};

/// Plays `frames` to the race: Begin() before the race's first frame, then each sample in
/// turn, until there is none left.
class ReplayPlayer : public Component {
public:
    Dot_Truck_Controller* car = nullptr;  ///< required: the player's car
    PauseControl* pause = nullptr;        ///< required: the race's pause control
    std::vector<InputFrame> frames;

    void Begin();
    void Update() override;
    void LateUpdate() override;

    /// Samples whose frame has started.
    size_t played() const { return started_; }

private:
    /// The part of `frame` that is set before it starts: input, time scale, DRS, resets,
    /// options. The race's own keys do the same again from the buttons a frame later, when
    /// each is done already.
    void SetBefore(const InputFrame& frame);

    size_t set_ = 0;      // samples set before their frame
    size_t started_ = 0;  // samples whose frame has started
};

}  // namespace torvex
