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
    f.pauseTap = PauseControl::buttonPause;
    f.tilt = car.tiltSteering();
    f.damage = car.damageEnabled();
    return f;
}

void ApplyInput(const InputFrame& f, Dot_Truck_Controller& car) {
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
    if (f.pauseTap) PauseControl::buttonPause = true;
    car.SetGyro(f.tilt);
    car.SetDamageOptions(f.damage);
}

void ReplayRecorder::Update() {
    TORVEX_ASSERT(car, "a recorder knows the player's car");
    frames_.push_back(SampleInput(*car));
}

void ReplayPlayer::Update() {
    TORVEX_ASSERT(car, "a replay's player knows the player's car");
    if (next_ < frames.size()) ApplyInput(frames[next_++], *car);
}

}  // namespace torvex
