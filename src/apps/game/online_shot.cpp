/*
 * Plays the part of a player in an online screenshot: it joins through the lobby's own widgets,
 * then steps the runtime against the wall clock while feeding the throttle and brake axes.
 */
#include "apps/game/online_shot.h"

#include <chrono>
#include <thread>

#include "core/names.h"
#include "platform/engine/game_object.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/ui/widgets.h"
#include "scenes/online_cars.h"

namespace torvex::game {

namespace {
constexpr double kFrameS = 1.0 / 60;  // (s)
}  // namespace

Status JoinByTyping(Runtime& runtime, const std::string& address) {
    Scene& lobby = runtime.scenes().active();
    GameObject* field = lobby.Find("privateIPInput");
    GameObject* join = lobby.Find("Connect");
    InputField* typed = field ? field->GetComponent<InputField>() : nullptr;
    Button* press = join ? join->GetComponent<Button>() : nullptr;
    // Both widgets are checked before anything is typed, so a scene lacking either one fails
    // unchanged.
    if (!typed || !press) return Fail("the scene '" + lobby.name() + "' has no lobby to join from");
    typed->SetText(address);
    press->onClick.Invoke();
    return {};
}

void RunPaced(Runtime& runtime, long frames, double driveSeconds) {
    auto next = std::chrono::steady_clock::now();
    double drivenS = 0;
    for (long i = 0; i < frames; ++i) {
        // Looked up afresh each frame, since a frame may change the scene; drive time counts only
        // while the own car exists.
        GameObject* controller = runtime.scenes().active().Find(objects::kGameController);
        const OnlineCars* cars = controller ? controller->GetComponent<OnlineCars>() : nullptr;
        if (cars && cars->ownCar()) {
            const bool driving = drivenS < driveSeconds;
            Input().SetAxis(axes::kVertical, driving ? 1.0f : 0.0f);
            // With driveSeconds at 0.04 the throttle is held for three frames (0, 0.017 and 0.033
            // s driven), then the brake; at zero or less neither is pressed.
            Input().SetAxis(axes::kJump, driving || driveSeconds <= 0 ? 0.0f : 1.0f);
            drivenS += kFrameS;
        }
        // Each deadline builds on the last deadline, not on when the frame ended, so a slow frame
        // is made up by shorter waits after it.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kFrameS));
        std::this_thread::sleep_until(next);
        runtime.RunFrames(1);
    }
}

}  // namespace torvex::game
