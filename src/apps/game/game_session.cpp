/*
 * Turns the real time between calls into whole game frames, runs them, then draws one picture. The
 * pacer says how many frames are due and the runtime runs them, with a hook in its Input phase
 * feeding the devices, the touch controls and the widget focus. Window events and the replay
 * keeper's watch request leave a flag or a file name that a later step reads and clears. While a
 * replay theatre is open it takes over the input and the picture, and the game's runtime stands
 * still.
 */
#include "apps/game/game_session.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "apps/game/game_view.h"
#include "core/names.h"
#include "core/prefs_keys.h"
#include "frontend/graphics_options.h"
#include "frontend/sound_options.h"
#include "platform/audio/openal_backend.h"
#include "platform/engine/log.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/settings/settings.h"
#include "race/finish_race.h"
#include "race/pause_control.h"
#include "replay/replay_keeper.h"
#include "scenes/frame_time_overlay.h"
#include "scenes/house_ad.h"
#include "scenes/notice.h"
#include "scenes/race_kit.h"
#include "scenes/replay_run.h"
#include "scenes/replay_theatre.h"
#include "scenes/scenes.h"

namespace torvex::game {

namespace {

/// Hands the window's events to the device input (keys, pads, fingers), and notes when the
/// window loses the focus and when the frame-time overlay's key (F3) is pressed.
class InputEvents final : public WindowEventListener {
public:
    InputEvents(SdlInput& input, bool& focusLost, bool& toggleHud)
        : input_(&input), focusLost_(&focusLost), toggleHud_(&toggleHud) {}
    void OnWindowEvent(const SDL_Event& event) override {
        input_->HandleEvent(event);
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) *focusLost_ = true;
        if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.keysym.sym == SDLK_F3) *toggleHud_ = true;
    }

private:
    SdlInput* input_;
    bool* focusLost_;
    bool* toggleHud_;
};

/// A race running in the scene, not over yet, pauses (a race already paused stays so).
void PauseRunningRace(Scene& scene) {
    const RaceParts* race = scene.FindSystem<RaceParts>();
    if (race && race->pause && !race->finish->shown()) race->pause->PauseIfRunning();
}

// False until a controls choice is stored; after that, any value but touch counts as tilt.
bool TiltChosen(const PreferenceStore& store) {
    return store.HasKey(prefkeys::kControls) && store.GetString(prefkeys::kControls) != prefkeys::kTouch;
}

RuntimeConfig ConfigFor(const GameOptions& options) {
    RuntimeConfig config;
    config.frameTime = static_cast<float>(FramePacer::kFrame);
    config.seed = WindowSeed(options);
    return config;
}

}  // namespace

// For example 0.040 s owes 2.4 frames: 2 are returned and about 0.0067 s is kept, so a following
// 0.010 s makes up one more frame.
int FramePacer::FramesFor(double realSeconds) {
    // A negative interval counts as none, so it cannot eat into time already owed.
    owed_ += std::max(realSeconds, 0.0);
    // A hair under a frame counts as one: a 60 Hz display's intervals are never exact.
    int frames = static_cast<int>(std::floor(owed_ / kFrame + 1e-6));
    // Exactly 0.5 s gives 30 and passes; 0.6 s gives 36, so 30 run and all the time owed is
    // forgotten.
    if (frames > kMostFrames) {
        owed_ = 0;
        return kMostFrames;
    }
    // The allowance above can grant a frame not quite owed, which would leave a tiny negative
    // remainder.
    owed_ = std::max(owed_ - frames * kFrame, 0.0);
    return frames;
}

// Members are built in the header's order, whatever this list says: `http_` has to stay declared
// before `raceWeb_`, and each service before its Scoped holder.
GameSession::GameSession(const GameOptions& options, Window& window, GameView& view, PreferenceStore& store,
                         const std::string& notice)
    : window_(window),
      view_(view),
      store_(store),
      rt_(ConfigFor(options)),
      usePrefs_(store),
      raceWeb_(http_, Settings::Current()),
      useRaceWeb_(raceWeb_),
      net_(net::NetConfig::OnPort(Settings::Current().MultiplayerPort())),
      useNet_(net_) {
    Log::Write("Seed: " + std::to_string(rt_.config().seed));
    RegisterScenes(rt_.scenes());
    http_.PollEachFrame(rt_);
    net::PollSessionEachFrame(rt_);
    if (Settings::Current().AdsOn()) useAds_.emplace(ads_.emplace(rt_, std::string(house_ad::kCardSprite)));
    // Sound before the first scene, so its sources start on the device, at the player's volumes.
    SoundOptions::ApplyStoredVolumes();
    if (!window.offscreen()) {
        auto device = OpenAlBackend::Open();
        // The raw pointer is taken before the move gives the device away. It stays null offscreen
        // or when no device opens, and Draw and the destructor then leave sound alone.
        sound_ = device.get();
        if (device) SetAudioBackend(std::move(device));
    }
    events_ = std::make_unique<InputEvents>(input_, focusLost_, toggleHud_);
    window.AddListener(events_.get());
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    input_.SetWindowSize(w, h);
    input_.AttachOnScreenButtons(&touch_);
    // Runs once in each game frame, so several times before one picture when frames are caught up.
    // The navigator comes after BeginFrame, as in TheatreFrame, and takes unscaled time so that
    // the game's time scale does not change its pace.
    rt_.AddHook(FramePhase::Input, [this] {
        if (focusLost_) PauseRunningRace(rt_.scenes().active());
        // Cleared even when no race was running, so focus lost in a menu does not pause a race
        // started later.
        focusLost_ = false;
        touchControls_.Sync(rt_.scenes(), static_cast<float>(input_.windowWidth()),
                            static_cast<float>(input_.windowHeight()));
        input_.SetTiltSteering(TiltChosen(store_));
        input_.BeginFrame();
        navigator_.Update(rt_.scenes(), Input(), rt_.time().unscaledDeltaTime);
    });

    const QualityChoice start = StartQualityChoice(store, view.renderer().DeviceName());
    view.renderer().SetQuality(options.quality ? PresetQuality(*options.quality) : start.quality);
    // Without this, Draw would put the stored quality back over the command line's preset.
    runQuality_ = options.quality.has_value();
    GameView::Attach(rt_);
    ShowWhileLoading(rt_, loading_, view, window);
    rt_.scenes().AddLoadObserver([this](const std::string&, SceneManager::LoadStage stage) {
        if (stage == SceneManager::LoadStage::Ready) loaded_ = true;
    });
    if (options.replays) {
        keeper_ = &rt_.scenes().kept().CreateObject(std::string(objects::kReplayKeeper)).AddComponent<ReplayKeeper>();
        keeper_->folder = *options.replays;
        keeper_->tracer = TraceKeptLap;
        // Only noted here, as this can fire inside a game frame; Frame opens the replay after the
        // batch.
        keeper_->onWatch.AddListener([this](const std::string& file) { watchAsked_ = file; });
        // Every race from its first frame; what a player leaves before its end is not kept.
        rt_.scenes().AddLoadObserver([this](const std::string& scene, SceneManager::LoadStage stage) {
            // Closes the recording before the next scene's race can begin one.
            if (stage == SceneManager::LoadStage::Building) keeper_->End();
            if (stage != SceneManager::LoadStage::Ready) return;
            if (const RaceParts* race = rt_.scenes().active().FindSystem<RaceParts>())
                keeper_->Begin(*race->player, race->finish, race->setup, scene);
        });
    }
    AddRunChoices(rt_, options);
    if (!notice.empty()) ShowNotice(rt_.scenes(), notice);
    hud_ = &AddFrameTimeOverlay(rt_.scenes());
    hud_->SetShown(options.hudFps);
    rt_.scenes().LoadSceneNow(options.scene);
    // The load above has just set this; left true, the first Frame would run no game frames and
    // drop its time.
    loaded_ = false;
}

// The window outlives the session, so it must let go of `events_` before the members are
// destroyed. The buttons are detached because `touch_` is destroyed before `input_`.
GameSession::~GameSession() {
    window_.RemoveListener(events_.get());
    input_.AttachOnScreenButtons(nullptr);
    if (sound_) SetAudioBackend(nullptr);
    Input().Reset();
}

// A failed read and a failed open end in the same Result, so one branch logs either, and
// `theatre_` is replaced only on success.
bool GameSession::Watch(const std::string& file) {
    Result<Replay> read = ReadReplay(file);
    Result<std::unique_ptr<ReplayTheatre>> opened =
        read ? ReplayTheatre::Open(std::move(*read), [](Runtime& rt) { GameView::Attach(rt); })
             : Result<std::unique_ptr<ReplayTheatre>>(Fail(read.error()));
    if (!opened) {
        Log::Write("Replay not shown: " + opened.error());
        return false;
    }
    theatre_ = std::move(*opened);
    // The race is still paused when the watcher comes back, and waits for the player to resume it.
    PauseRunningRace(rt_.scenes().active());
    Log::Write("Watching " + file);
    return true;
}

// The game's Input hook does not run while its runtime stands still, so the devices and the
// navigator are driven from here.
void GameSession::TheatreFrame(double realSeconds) {
    input_.BeginFrame();
    const VirtualInput& in = Input();
    // Pause (P, Escape, a pad's Start) and Camera (C, the right shoulder), once per press.
    const bool pause = in.GetButton(buttons::kPause), camera = in.GetButton(buttons::kCamera);
    // Acts only when the button was up last frame: P held for ten frames toggles once.
    if (pause && !theatrePause_) theatre_->TogglePause();
    if (camera && !theatreCamera_) theatre_->NextCamera();
    theatrePause_ = pause;
    theatreCamera_ = camera;
    navigator_.Update(theatre_->scenes(), in, static_cast<float>(realSeconds));
    theatre_->Advance(realSeconds);
    if (!theatre_->left()) {
        Draw(theatre_->scenes(), static_cast<float>(realSeconds));
        return;
    }
    theatre_.reset();
    Log::Write("Replay left");
    // Time spent watching never reached the pacer; this drops the fraction of a frame left from
    // before the replay.
    pacer_.Drop();
    Draw(rt_.scenes(), static_cast<float>(realSeconds));
}

void GameSession::Frame(double realSeconds) {
    if (theatre_) {
        TheatreFrame(realSeconds);
        return;
    }
    // The time a load took is not the race's: the new scene starts from its first frame.
    const int due = loaded_ ? 0 : pacer_.FramesFor(realSeconds);
    if (loaded_) pacer_.Drop();
    loaded_ = false;
    // A load ends the batch: with 5 frames due and a scene ready during the second, the other 3
    // are not run, and the next call runs none.
    for (int i = 0; i < due && !loaded_; ++i) rt_.Frame(static_cast<float>(FramePacer::kFrame));
    if (watchAsked_) {
        const std::string file = std::move(*watchAsked_);
        // Cleared before the attempt, so a replay that cannot be opened is not tried again every
        // frame.
        watchAsked_.reset();
        if (Watch(file)) {
            Draw(theatre_->scenes(), static_cast<float>(realSeconds));
            return;
        }
    }
    Draw(rt_.scenes(), static_cast<float>(realSeconds));
    ShowFrameTime(realSeconds);
}

void GameSession::ShowFrameTime(double realSeconds) {
    if (toggleHud_) hud_->SetShown(!hud_->shown());
    toggleHud_ = false;
    // Called after Draw, so the draw calls are those of the picture just made.
    hud_->Add(realSeconds, view_.stats().drawCalls);
}

void GameSession::Draw(SceneManager& scenes, float dt) {
    // The options store the quality as the player changes it; reads come from memory.
    if (auto chosen = ReadQualityChoice(store_); chosen && !runQuality_) view_.renderer().SetQuality(chosen->quality);
    int w = 0, h = 0;
    window_.DrawableSize(w, h);
    view_.Draw(scenes, w, h, dt, &navigator_);
    view_.Present(window_);
    window_.Swap();
    if (!sound_) return;
    // With no active camera the listener stays where it was last put.
    if (Camera* camera = FindActiveCamera(scenes)) {
        const Transform& t = camera->transform();
        sound_->SetListener(t.position(), t.forward(), t.up());
    }
    sound_->Update();
}

}  // namespace torvex::game
