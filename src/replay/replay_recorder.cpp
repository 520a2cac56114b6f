/*
 * Copies the race's input and car state into one sample per frame, and later feeds such samples
 * back. In playback two counters walk the same list: Begin and LateUpdate set a sample ahead of
 * its frame, then Update starts it and matches the pause state, so `started_` never passes `set_`.
 */
#include "replay/replay_recorder.h"

#include "platform/engine/assert.h"
#include "platform/engine/time.h"
#include "platform/input/virtual_input.h"
#include "race/dot_truck_controller.h"
#include "race/pause_control.h"

namespace torvex {

InputFrame SampleInput(const Dot_Truck_Controller& car, const Time& clock) {
    const VirtualInput& in = Input();
    InputFrame f;
    f.horizontal = in.GetAxis(axes::kHorizontal);
    const float keys = in.GetEngineAxis(axes::kHorizontal);
    // Key steering is cut to -1, 0 or 1: an axis of 0.7 gives 1, one of 0.5 gives 0.
    f.keySteer = keys > 0.5f ? 1 : keys < -0.5f ? -1 : 0;
    f.vertical = in.GetAxis(axes::kVertical);
    f.jump = in.GetAxis(axes::kJump);
    f.acceleration = in.acceleration();
    f.pause = in.GetButton(buttons::kPause);
    f.drs = in.GetButton(buttons::kDrs);
    f.reset = in.GetButton(buttons::kReset);
    f.camera = in.GetButton(buttons::kCamera);
    f.paused = PauseControl::isPause;
    // Real time must have passed too, so a frame in which both deltas are 0 does not count as
    // frozen.
    f.frozen = clock.deltaTime == 0 && clock.unscaledDeltaTime > 0;
    f.drsOpen = car.getStateDRS();
    f.tilt = car.tiltSteering();
    f.damage = car.damageEnabled();
    f.resets = car.resetCount();
    return f;
}

void ReplayRecorder::Update() {
    TORVEX_ASSERT(car, "a recorder knows the player's car");
    frames_.push_back(SampleInput(*car, time()));
}

void ReplayPlayer::SetBefore(const InputFrame& f) {
    VirtualInput& in = Input();
    in.Reset();
    // The keys' part as keys, which the car steers by differently; the rest as the buttons'.
    in.SetAxis(axes::kHorizontal, static_cast<float>(f.keySteer), InputSource::Keyboard);
    // May oppose the keys: horizontal 0.25 with keySteer 1 leaves -0.75 here, and the two parts
    // still sum to 0.25.
    in.SetAxis(axes::kHorizontal, f.horizontal - static_cast<float>(f.keySteer));
    in.SetAxis(axes::kVertical, f.vertical);
    in.SetAxis(axes::kJump, f.jump);
    in.SetAcceleration(f.acceleration);
    in.SetButton(buttons::kPause, f.pause);
    in.SetButton(buttons::kDrs, f.drs);
    in.SetButton(buttons::kReset, f.reset);
    in.SetButton(buttons::kCamera, f.camera);
    time().timeScale = f.frozen ? 0.0f : 1.0f;
    if (f.drsOpen && !car->getStateDRS()) car->setDRS();
    while (car->resetCount() < f.resets) car->Crash();
    car->SetGyro(f.tilt);
    car->SetDamageOptions(f.damage);
}

void ReplayPlayer::Begin() {
    TORVEX_ASSERT(car && pause, "a replay's player knows the player's car and the pause control");
    // A second call does nothing, as `set_` is then past 0.
    if (set_ == 0 && !frames.empty()) SetBefore(frames[set_++]);
}

void ReplayPlayer::Update() {
    // With three samples, the fourth Update finds both counters at 3 and stops here.
    if (started_ >= set_) return;
    const InputFrame& f = frames[started_++];
    if (f.paused == PauseControl::isPause) return;
    // Pause and Resume set the time scale too, but for the frame after this one, which the
    // end of this one sets again.
    if (f.paused) pause->Pause();
    else pause->Resume();
}

void ReplayPlayer::LateUpdate() {
    // Waits for Begin; without it the first sample would be set a frame late.
    if (set_ > 0 && set_ < frames.size()) SetBefore(frames[set_++]);
}

}  // namespace torvex
