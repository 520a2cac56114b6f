#pragma once
// Recording a race and playing it again. Both go on an object of the kept scene
// (SceneManager::kept()), whose components' frame comes before the race scene's.
//
// A recorder samples what the race will read, as each game frame starts its frame steps. A
// player sets a frame's sample at the end of the frame before it (the first before the race's
// first frame), which is where a player's keys, taps and clicks have all been taken: the
// input the race then reads and what the race's screens did to it between frames (paused or
// resumed, DRS opened, the car put back, the driving options changed) are the recorded ones.

#include <vector>

#include "platform/engine/component.h"
#include "replay/replay.h"

namespace torvex {

class Dot_Truck_Controller;
class PauseControl;

/// What the player's side of the race reads now, and where the race's screens have left it.
InputFrame SampleInput(const Dot_Truck_Controller& car);
/// Makes `frame` what the race reads, in place of every other source of input, and brings the
/// race to where it says: paused or not (through `pause`), DRS, resets and options.
void ApplyInput(const InputFrame& frame, Dot_Truck_Controller& car, PauseControl& pause);

/// Keeps every game frame's sample from the frame it starts in.
class ReplayRecorder : public Component {
public:
    Dot_Truck_Controller* car = nullptr;  ///< required: the player's car

    void Update() override;

    const std::vector<InputFrame>& frames() const { return frames_; }

private:
    std::vector<InputFrame> frames_;
};

/// Plays `frames` to the race: Begin() before the race's first frame, then the next sample
/// at the end of each frame, until there is none left.
class ReplayPlayer : public Component {
public:
    Dot_Truck_Controller* car = nullptr;  ///< required: the player's car
    PauseControl* pause = nullptr;        ///< required: the race's pause control
    std::vector<InputFrame> frames;

    void Begin();
    void LateUpdate() override;

    /// Samples set so far.
    size_t played() const { return next_; }

private:
    size_t next_ = 0;
};

}  // namespace torvex
