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
class HttpClient;
class InputField;
class PreferenceStore;
class Runtime;
}  // namespace torvex

namespace torvex::sim {

class UiDriver {
public:
    static constexpr double kLongestRace = 1800;  ///< (s) of game time a race step may take

    /// Drives `runtime`, whose scenes are registered; `store` is the one installed for the game.
    UiDriver(Runtime& runtime, const PreferenceStore& store);

    /// The client whose requests each step lets finish before it acts: answers arrive between
    /// frames, taken in by one more frame, so a journey does not race the network and no game
    /// time passes while it waits. Null: steps do not wait. The client must outlive the driver.
    void SetNetwork(HttpClient* http) { http_ = http; }
    /// Lets the requests in flight finish (every step does this first).
    void SettleNetwork();

    /// Loads the first scene (the splash) and runs its first frame.
    void Start();
    /// Presses the visible button bound to `handler` (an overlay's buttons first), then lets
    /// the scene it asks for load and start. Fails, naming the handlers visible, when none is.
    Status Press(const std::string& handler);
    void Wait(double seconds);
    /// The driving bot takes the player's car until the finish screen shows, at most
    /// kLongestRace. Fails when there is no race on screen.
    Status Race();
    Status Expect(const std::string& scene);
    /// Types `text` into the visible text input bound to `field` (an overlay's first), as a
    /// player would after selecting what it held: its text changes one character at a time,
    /// each change told, then its editing ends. Fails, naming the fields visible, when none is.
    Status Type(const std::string& field, const std::string& text);

    /// Every scene loaded, in order.
    const std::vector<std::string>& scenes() const { return loaded_; }
    /// The handlers of the buttons a player can press now.
    std::vector<std::string> Handlers() const;
    /// The fields of the text inputs a player can type in now.
    std::vector<std::string> Fields() const;
    /// The visible texts and the texts of the visible inputs, from the top of the screen down.
    std::vector<std::string> Texts() const;
    /// {"scenes", "scene", "buttons", "inputs" (field: text), "texts", "prefs"}.
    nlohmann::json Snapshot() const;

private:
    std::vector<Button*> Pressable() const;
    std::vector<InputField*> Typable() const;

    Runtime& rt_;
    const PreferenceStore& store_;
    std::vector<std::string> loaded_;
    HttpClient* http_ = nullptr;
};

}  // namespace torvex::sim
