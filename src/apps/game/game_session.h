#pragma once
// One run of the game in a window: the runtime with its scenes, the player's store, the race
// web service, device input (with the race's on-screen driving buttons) and the focus it
// moves over the widgets, sound, the view and the loading screen. A race pauses by itself
// when the window loses the focus; resuming is the player's choice. The game's frames run at
// the fixed 60 a second of the headless runner whatever the window draws, so a race plays the
// same on every machine; the picture is drawn once after each batch of frames, so a machine
// that draws slowly shows fewer pictures of the same race. The frame-time overlay (F3, or
// `--hud fps`) shows the milliseconds a drawn frame takes and its draw calls.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "apps/game/game_app.h"
#include "apps/game/loading_screen.h"
#include "online/race_web_service.h"
#include "platform/ads/house_ads.h"
#include "platform/engine/runtime.h"
#include "platform/http/http_client.h"
#include "platform/input/on_screen_buttons.h"
#include "platform/input/sdl_input.h"
#include "platform/net/net_session.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/on_screen_controls.h"
#include "platform/ui/ui_navigator.h"

namespace torvex {
class FrameTimeOverlay;
class OpenAlBackend;
class ReplayKeeper;
class ReplayTheatre;
class SceneManager;
class PreferenceStore;
class Window;
class WindowEventListener;
}  // namespace torvex

namespace torvex::game {

class GameView;

/// Real time into whole game frames of 1/60 s: the time left over waits for the next call.
class FramePacer {
public:
    static constexpr double kFrame = 1.0 / 60.0;  ///< (s) of game time per frame
    /// Most frames caught up at once, half a second: a slow draw (a software renderer, a
    /// big window) is caught up whole, so the race keeps real time and only the pictures come
    /// fewer; a longer stall (a dragged window, a debugger) is dropped and the game slows,
    /// rather than run ever more frames behind.
    static constexpr int kMostFrames = 30;

    /// The frames due once `realSeconds` more have passed.
    int FramesFor(double realSeconds);
    /// Forgets the time owed (a scene load's build time is not race time).
    void Drop() { owed_ = 0; }

private:
    double owed_ = 0;  // (s)
};

class GameSession {
public:
    /// Loads `options.scene`. `window`, `view` and `store` must outlive the session. A `notice`
    /// stays on screen over every scene for the whole run.
    GameSession(const GameOptions& options, Window& window, GameView& view, PreferenceStore& store,
                const std::string& notice = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    /// `realSeconds` have passed since the last call: runs the game frames due, then draws.
    void Frame(double realSeconds);

    Runtime& runtime() { return rt_; }
    /// The keyboard and pad focus over the widgets on screen.
    UiNavigator& navigator() { return navigator_; }
    uint64_t seed() const { return rt_.config().seed; }

    /// The replay being watched; null while the game runs.
    ReplayTheatre* theatre() { return theatre_.get(); }
    /// Watches the replay in `file` over the game, which waits where it is until the watcher
    /// leaves; false, with the reason logged, when it cannot be watched.
    bool Watch(const std::string& file);

private:
    void Draw(SceneManager& scenes, float dt);
    void TheatreFrame(double realSeconds);
    void ShowFrameTime(double realSeconds);

    Window& window_;
    GameView& view_;
    PreferenceStore& store_;
    Runtime rt_;
    ScopedPlayerPrefs usePrefs_;
    HttpClient http_;
    RaceWebService raceWeb_;
    ScopedRaceWebService useRaceWeb_;
    net::NetSession net_;  // the one multiplayer session, polled every frame
    net::ScopedNetSession useNet_;
    std::optional<HouseAds> ads_;  // the house adverts, unless the `ads` setting is "off"
    std::optional<ScopedAds> useAds_;
    OpenAlBackend* sound_ = nullptr;  // owned by the audio layer while the session lives
    SdlInput input_;
    OnScreenButtons touch_;             // the race's driving buttons under fingers and the mouse
    OnScreenControls touchControls_{touch_};
    bool focusLost_ = false;            // the window lost the focus since the last game frame
    bool runQuality_ = false;           // the command line chose the quality for this run
    bool toggleHud_ = false;            // the overlay's key was pressed since the last frame
    FrameTimeOverlay* hud_ = nullptr;   // in the kept scene
    UiNavigator navigator_;
    std::unique_ptr<WindowEventListener> events_;
    LoadingScreen loading_;
    FramePacer pacer_;
    bool loaded_ = false;  // a scene loaded during the last batch of frames
    ReplayKeeper* keeper_ = nullptr;  // in the kept scene, when the game keeps replays
    std::optional<std::string> watchAsked_;  // a replay to watch once this batch of frames is run
    std::unique_ptr<ReplayTheatre> theatre_;
    bool theatrePause_ = false, theatreCamera_ = false;  // the watcher's keys, held last frame
};

}  // namespace torvex::game
