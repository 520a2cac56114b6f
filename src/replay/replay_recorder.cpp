#include "replay/replay_recorder.h"

#include "platform/engine/assert.h"
#include "platform/input/virtual_input.h"
#include "race/dot_truck_controller.h"
#include "race/pause_control.h"

namespace torvex {

InputFrame SampleInput(const Dot_Truck_Controller& car) {
    const VirtualInput& in = Input();
    InputFrame f;
    f.horizontal = in.GetAxis(axes::kHorizontal);
    f.vertical = in.GetAxis(axes::kVertical);
    f.jump = in.GetAxis(axes::kJump);
    f.acceleration = in.acceleration();
    f.pause = in.GetButton(buttons::kPause);
    f.drs = in.GetButton(buttons::kDrs);
    f.reset = in.GetButton(buttons::kReset);
    f.camera = in.GetButton(buttons::kCamera);
    f.paused = PauseControl::isPause;
    f.drsOpen = car.getStateDRS();
    f.tilt = car.tiltSteering();
    f.damage = car.damageEnabled();
    f.resets = car.resetCount();
    return f;
}

void ApplyInput(const InputFrame& f, Dot_Truck_Controller& car, PauseControl& pause) {
    VirtualInput& in = Input();
    in.Reset();
    in.SetAxis(axes::kHorizontal, f.horizontal);
    in.SetAxis(axes::kVertical, f.vertical);
    in.SetAxis(axes::kJump, f.jump);
    in.SetAcceleration(f.acceleration);
    in.SetButton(buttons::kPause, f.pause);
    in.SetButton(buttons::kDrs, f.drs);
    in.SetButton(buttons::kReset, f.reset);
    in.SetButton(buttons::kCamera, f.camera);
    // What the screens did. The race's own keys do the same from the buttons just set, a
    // frame later; each of these is then done already and does nothing.
    if (f.paused != PauseControl::isPause) {
        if (f.paused) pause.Pause();
        else pause.Resume();
    }
    if (f.drsOpen && !car.getStateDRS()) car.setDRS();
    while (car.resetCount() < f.resets) car.Crash();
    car.SetGyro(f.tilt);
    car.SetDamageOptions(f.damage);
}

void ReplayRecorder::Update() {
    TORVEX_ASSERT(car, "a recorder knows the player's car");
    frames_.push_back(SampleInput(*car));
}

void ReplayPlayer::Begin() {
    TORVEX_ASSERT(car && pause, "a replay's player knows the player's car and the pause control");
    if (next_ == 0 && !frames.empty()) ApplyInput(frames[next_++], *car, *pause);
}

void ReplayPlayer::LateUpdate() {
    if (next_ > 0 && next_ < frames.size()) ApplyInput(frames[next_++], *car, *pause);
}

}  // namespace torvex
