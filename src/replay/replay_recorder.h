#pragma once
// Recording a race and playing it again. Both go on an object of the kept scene
// (SceneManager::kept()): its components' frame comes before the race scene's, so a recorder
// samples the input before any part of the race reads it, and a player sets it there.

#include <vector>

#include "platform/engine/component.h"
#include "replay/replay.h"

namespace torvex {

class Dot_Truck_Controller;

/// What the player's side of the race reads now (the virtual input, the pause tap waiting,
/// the car's driving options).
InputFrame SampleInput(const Dot_Truck_Controller& car);
/// Sets `frame` as what the race reads, in place of every other source of input.
void ApplyInput(const InputFrame& frame, Dot_Truck_Controller& car);

/// Keeps every game frame's input from the frame it starts in.
class ReplayRecorder : public Component {
public:
    Dot_Truck_Controller* car = nullptr;  ///< required: the player's car

    void Update() override;

    const std::vector<InputFrame>& frames() const { return frames_; }

private:
    std::vector<InputFrame> frames_;
};

/// Plays `frames` to the race, one a game frame from the frame it starts in, then holds the
/// last.
class ReplayPlayer : public Component {
public:
    Dot_Truck_Controller* car = nullptr;  ///< required: the player's car
    std::vector<InputFrame> frames;

    void Update() override;

    size_t played() const { return next_; }

private:
    size_t next_ = 0;
};

}  // namespace torvex
