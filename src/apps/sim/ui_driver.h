#pragma once
// A player's hands on the screens, headless: press the visible button bound to a handler, let
// game time pass, let the driving bot race, and see what the screen shows. `torvex-sim ui` and
// the journey tests drive the game through it.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/result.h"

namespace torvex {
class Button;
class PreferenceStore;
class Runtime;
}  // namespace torvex

namespace torvex::sim {

class UiDriver {
public:
    static constexpr double kLongestRace = 1800;  ///< (s) of game time a race step may take

    /// Drives `runtime`, whose scenes are registered; `store` is the one installed for the game.
    UiDriver(Runtime& runtime, const PreferenceStore& store);

    /// Loads the first scene (the splash) and runs its first frame.
    void Start();
    /// Presses the visible button bound to `handler` (an overlay's buttons first), then lets
    /// the scene it asks for load and start. Fails, naming the handlers visible, when none is.
    Status Press(const std::string& handler);
    void Wait(double seconds);
    /// The driving bot takes the player's car until the finish screen shows, at most
    /// kLongestRace. Fails when there is no race on screen.
    Status Race();
    Status Expect(const std::string& scene) const;

    /// Every scene loaded, in order.
    const std::vector<std::string>& scenes() const { return loaded_; }
    /// The handlers of the buttons a player can press now.
    std::vector<std::string> Handlers() const;
    /// The visible texts, from the top of the screen down.
    std::vector<std::string> Texts() const;
    /// {"scenes", "scene", "buttons", "texts", "prefs"}.
    nlohmann::json Snapshot() const;

private:
    std::vector<Button*> Pressable() const;

    Runtime& rt_;
    const PreferenceStore& store_;
    std::vector<std::string> loaded_;
};

}  // namespace torvex::sim
