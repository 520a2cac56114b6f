/*
 * Turns held buttons into single presses by comparing each frame's state with that of the frame
 * before. Start must record the first state before Update compares.
 */
#include "frontend/race_keys.h"

#include "core/prefs_keys.h"
#include "frontend/options.h"
#include "frontend/options_canvas.h"
#include "platform/engine/assert.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "race/pause_control.h"

namespace torvex {

int RaceKeys::NextCamera() {
    auto& prefs = PlayerPrefs();
    int now = prefs.HasKey(prefkeys::kCamera) ? prefs.GetInt(prefkeys::kCamera) : 1;
    if (now < 1 || now > Options::kCameras) now = 1;
    // The remainder wraps the last camera: 3 gives 3 % 4 + 1 = 4, and 4 gives 0 + 1 = 1.
    return now % Options::kCameras + 1;
}

void RaceKeys::Start() {
    TORVEX_ASSERT(canvas && options, "the race's keys reach its reset button and options");
    // A key held while the scene loads is not a press.
    resetHeld = Input().GetButton(buttons::kReset);
    cameraHeld = Input().GetButton(buttons::kCamera);
}

void RaceKeys::Update() {
    const bool reset = Input().GetButton(buttons::kReset);
    const bool camera = Input().GetButton(buttons::kCamera);
    if (reset && !resetHeld && !PauseControl::isPause) canvas->SetRestartButton();
    if (camera && !cameraHeld) options->SelectCam(NextCamera());
    // Recorded during a pause too, so a reset button pressed then and still held does not fire
    // when the race resumes.
    resetHeld = reset;
    cameraHeld = camera;
}

}  // namespace torvex
