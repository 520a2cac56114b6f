#include "apps/game/game_app.h"

#include <algorithm>
#include <ostream>

#include "ai/driving_bot.h"
#include "apps/game/game_view.h"
#include "apps/game/loading_screen.h"
#include "apps/game/hud_icons.h"
#include "apps/sim/args.h"
#include "online/race_web_service.h"
#include "platform/engine/app.h"
#include "platform/engine/log.h"
#include "platform/engine/paths.h"
#include "platform/engine/runtime.h"
#include "platform/audio/openal_backend.h"
#include "platform/input/sdl_input.h"
#include "platform/input/virtual_input.h"
#include "platform/render/camera.h"
#include "platform/prefs/keys.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/settings/settings.h"
#include "race/dot_truck_controller.h"
#include "scenes/scenes.h"

namespace torvex::game {

namespace {

constexpr const char* kNoDisplay =
    "torvex: no display to open the game window on; run the game headless with torvex-sim "
    "(torvex-sim scene --list), or render a picture with torvex --screenshot FILE.png";

bool ParseSize(const std::string& text, int& w, int& h) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    auto a = sim::ParseInt(text.substr(0, x), 16, 8192);
    auto b = sim::ParseInt(text.substr(x + 1), 16, 8192);
    if (!a || !b) return false;
    w = static_cast<int>(*a);
    h = static_cast<int>(*b);
    return true;
}

/// Hands the window's events to the device input (keys, pads, fingers).
class InputEvents final : public WindowEventListener {
public:
    explicit InputEvents(SdlInput& input) : input_(&input) {}
    void OnWindowEvent(const SDL_Event& event) override { input_->HandleEvent(event); }

private:
    SdlInput* input_;
};

/// The driving bot in the player's seat, for demos and pictures of a race under way.
void AddBot(Runtime& rt) {
    GameObject* car = rt.scenes().Find(Dot_Truck_Controller::kObjectName);
    if (!car) return;
    rt.scenes().active().CreateObject("Bot").AddComponent<DrivingBot>().car = car->GetComponent<Dot_Truck_Controller>();
}

bool TiltChosen(const PreferenceStore& store) {
    return store.HasKey(prefkeys::kControls) && store.GetString(prefkeys::kControls) != "Touch";
}

/// Until the menus store them, a single race of three laps: the car waits for nothing else.
void DefaultRaceChoices(PreferenceStore& store) {
    if (!store.HasKey(prefkeys::kTipoCarrera)) store.SetInt(prefkeys::kTipoCarrera, 1);
    if (!store.HasKey(prefkeys::kLaps)) store.SetInt(prefkeys::kLaps, 3);
}

bool SceneKnown(Runtime& rt, const std::string& scene, std::ostream& err) {
    if (rt.scenes().IsRegistered(scene)) return true;
    err << "torvex: no scene named '" << scene << "' (torvex-sim scene --list names them)\n";
    return false;
}

}  // namespace

int ParseGameArgs(const std::vector<std::string>& words, GameOptions& options, std::ostream& err) {
    sim::Args args(words);
    auto scene = args.TakeOption("--scene");
    auto shot = args.TakeOption("--screenshot");
    auto frames = args.TakeInt("--frames", 1, 1'000'000);
    auto camera = args.TakeInt("--camera", 1, 4);
    auto size = args.TakeOption("--size");
    bool fullscreen = args.TakeFlag("--fullscreen");
    options.bot = args.TakeFlag("--bot");
    if (!args.error().empty()) {
        err << "torvex: " << args.error() << "\n";
        return kExitBadArguments;
    }
    if (!args.rest().empty()) {
        err << "torvex: unexpected '" << args.rest().front() << "'\n";
        return kExitBadArguments;
    }
    if (size && !ParseSize(*size, options.width, options.height)) {
        err << "torvex: --size takes WIDTHxHEIGHT in pixels, such as 1280x720\n";
        return kExitBadArguments;
    }
    if (scene) options.scene = *scene;
    if (shot) options.screenshot = *shot;
    if (frames) options.frames = static_cast<long>(*frames);
    if (camera) options.camera = static_cast<int>(*camera);
    options.fullscreen = fullscreen;
    return 0;
}

int RunWindow(const GameOptions& options, std::ostream& out, std::ostream& err) {
    if (!Window::DisplayAvailable()) {
        err << kNoDisplay << "\n";
        return kExitNoDisplay;
    }
    Log::OpenFile(DataDir() + "/torvex.log");
    Runtime rt;
    RegisterScenes(rt.scenes());
    if (!SceneKnown(rt, options.scene, err)) return kExitBadArguments;
    WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    std::string why;
    auto window = Window::Open(wo, &why);
    if (!window) {
        err << kNoDisplay << " (" << why << ")\n";
        return kExitNoDisplay;
    }
    auto view = GameView::Create(*window, &why);
    if (!view) {
        err << "torvex: cannot draw: " << why << "\n";
        return 1;
    }

    PreferenceStore store = PreferenceStore::Open(PreferenceStore::DefaultPath());
    ScopedPlayerPrefs usePrefs(store);
    DefaultRaceChoices(store);
    if (options.camera) store.SetInt(prefkeys::kCamera, options.camera);
    HttpClient http;
    http.PollEachFrame(rt);
    RaceWebService raceWeb(http, Settings::Current());
    ScopedRaceWebService useRaceWeb(raceWeb);

    // Sound before the first scene, so its sources start on the device.
    auto device = OpenAlBackend::Open();
    OpenAlBackend* sound = device.get();
    if (device) SetAudioBackend(std::move(device));
    SdlInput input;
    InputEvents events(input);
    window->AddListener(&events);
    {
        int w = 0, h = 0;
        window->DrawableSize(w, h);
        input.SetWindowSize(w, h);
    }

    RegisterHudIcons();
    view->Attach(rt);
    rt.AddHook(FramePhase::Input, [&] {
        input.SetTiltSteering(TiltChosen(store));
        input.BeginFrame();
    });
    rt.AddHook(FramePhase::Draw, [&] {
        int w = 0, h = 0;
        window->DrawableSize(w, h);
        view->Draw(rt.scenes(), w, h, rt.time().unscaledDeltaTime);
        view->Present(*window);
        window->Swap();
        if (sound) {
            if (Camera* camera = FindActiveCamera(rt.scenes())) {
                const Transform& t = camera->transform();
                sound->SetListener(t.position(), t.forward(), t.up());
            }
            sound->Update();
        }
    });
    LoadingScreen loading;
    ShowWhileLoading(rt, loading, *view, *window);
    rt.scenes().LoadSceneNow(options.scene);
    if (options.bot) AddBot(rt);
    out << "torvex: " << options.scene << " (F11 or Alt+Enter: fullscreen)\n";
    while (window->PumpEvents() && !App::quitRequested()) {
        // A long stall (a dragged window) becomes one short frame rather than a jump.
        const double dt = std::min(window->PaceFrame(), 0.1);
        rt.Frame(static_cast<float>(dt));
    }
    window->RemoveListener(&events);
    SetAudioBackend(nullptr);
    Input().Reset();
    return 0;
}

int RunScreenshot(const GameOptions& options, std::ostream& out, std::ostream& err) {
    Runtime rt;
    RegisterScenes(rt.scenes());
    if (!SceneKnown(rt, options.scene, err)) return kExitBadArguments;
    WindowOptions wo;
    wo.offscreen = true;
    wo.width = options.width;
    wo.height = options.height;
    std::string why;
    auto window = Window::Open(wo, &why);
    if (!window) {
        err << "torvex: no offscreen OpenGL context for the screenshot: " << why << "\n";
        return kExitNoDisplay;
    }
    auto view = GameView::Create(*window, &why);
    if (!view) {
        err << "torvex: cannot draw: " << why << "\n";
        return 1;
    }
    PreferenceStore store = PreferenceStore::InMemory();
    ScopedPlayerPrefs usePrefs(store);
    DefaultRaceChoices(store);
    if (options.camera) store.SetInt(prefkeys::kCamera, options.camera);

    RegisterHudIcons();
    view->Attach(rt);
    rt.scenes().LoadSceneNow(options.scene);
    if (options.bot) AddBot(rt);
    rt.RunFrames(std::max(options.frames - 1, 0L));
    // The picture's frame draws; the others only simulate.
    bool draw = true;
    rt.AddHook(FramePhase::Draw, [&] {
        if (draw) view->Draw(rt.scenes(), options.width, options.height, rt.time().unscaledDeltaTime);
        draw = false;
    });
    rt.RunFrames(1);
    RgbaImage image = view->renderer().ReadFrame();
    if (!WritePng(*options.screenshot, image)) {
        err << "torvex: cannot write " << *options.screenshot << "\n";
        return 1;
    }
    const RenderStats& s = view->stats();
    out << *options.screenshot << ": " << options.scene << ", " << image.width << "x" << image.height << ", frame "
        << rt.time().frameCount << ", " << s.drawCalls << " draw calls, " << s.triangles << " triangles, video driver "
        << window->videoDriver() << "\n";
    return 0;
}

}  // namespace torvex::game
