/*
 * Turns the command line into GameOptions and runs the game in one of two ways: in a window until
 * it closes or a quit is requested, or offscreen for a set number of frames, the last of which
 * becomes a PNG. Both runs check the scene name before opening a window, and build the view before
 * the preference store. The windowed run then hands its frames to a GameSession, while the
 * screenshot run steps a Runtime of its own. There the preferences, load observer and network
 * session must be in place before the first scene loads. Failures are written to err and returned
 * as exit codes.
 */
#include "apps/game/game_app.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>

#include "apps/game/game_session.h"
#include "apps/game/game_view.h"
#include "apps/game/online_shot.h"
#include "apps/sim/args.h"
#include "bot/driving_bot.h"
#include "core/names.h"
#include "core/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/log.h"
#include "platform/engine/paths.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/net/net_session.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/settings/settings.h"
#include "race/dot_truck_controller.h"
#include "scenes/race_kit.h"
#include "scenes/scenes.h"

namespace torvex::game {

namespace {

// Serves both a missing display and a window that fails to open; the second case adds the reason
// in brackets.
constexpr const char* kNoDisplay =
    "torvex: no display to open the game window on; run the game headless with torvex-sim "
    "(torvex-sim scene --list), or render a picture with torvex --screenshot FILE.png";

// Splits at the first 'x' and needs 16 to 8192 on each side, so "1280x720" gives w = 1280 and h =
// 720. Both outputs stay as they were unless both halves parse.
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

/// The camera asked for on the command line: applied after the car has applied the stored one
/// when its scene starts, and never stored.
class CameraChoice : public Component {
public:
    // Must be set before Start, which dereferences it unchecked; AddRunChoices fills it in right
    // after adding the component.
    Dot_Truck_Controller* car = nullptr;
    int camera = 1;
    void Start() override { car->UseCamera(camera); }
};

/// A race opened straight from the command line, on a store the menus never filled: a single
/// race of three laps rather than one that is over before it starts. The menus store their own.
void DefaultRaceChoices(const GameOptions& options, PreferenceStore& store) {
    if (options.scene == scene_names::kSplash) return;
    // Each key is filled only when absent, so in a window run the choices already in the player's
    // store win over these defaults.
    if (!store.HasKey(prefkeys::kTipoCarrera)) store.SetInt(prefkeys::kTipoCarrera, 1);
    if (!store.HasKey(prefkeys::kLaps)) store.SetInt(prefkeys::kLaps, 3);
}

// Registers the scenes in a throwaway Runtime just to look the name up, so a mistyped scene is
// reported before any window opens.
bool SceneKnown(const std::string& scene, std::ostream& err) {
    Runtime rt;
    RegisterScenes(rt.scenes());
    if (rt.scenes().IsRegistered(scene)) return true;
    err << "torvex: no scene named '" << scene << "' (torvex-sim scene --list names them)\n";
    return false;
}

}  // namespace

// Without --seed the clock's count is the seed, so runs differ; a screenshot falls back to a fixed
// seed instead.
uint64_t WindowSeed(const GameOptions& options) {
    if (options.seed) return *options.seed;
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// Call it before the first load, since it works through a load observer. The observer stays
// registered, so the bot and camera are applied again to each scene that loads afterwards.
void AddRunChoices(Runtime& runtime, const GameOptions& options) {
    if (!options.bot && !options.camera) return;
    SceneManager& scenes = runtime.scenes();
    // The bot and camera choices are copied because the callback outlives this call; the scene
    // manager is held by reference, so it must outlive its observers.
    scenes.AddLoadObserver([&scenes, bot = options.bot, camera = options.camera](const std::string&,
                                                                                  SceneManager::LoadStage stage) {
        // Acts at the Ready stage alone; without this check each stage reported for a load would
        // add another bot and camera object.
        if (stage != SceneManager::LoadStage::Ready) return;
        Scene& scene = scenes.active();
        if (bot) AddDrivingBot(scene);
        const RaceParts* race = scene.FindSystem<RaceParts>();
        // Scenes without RaceParts have no player car to switch, and a camera of 0 means none was
        // asked for.
        if (camera && race) {
            auto& choice = scene.CreateObject("CameraChoice").AddComponent<CameraChoice>();
            choice.car = race->player;
            choice.camera = camera;
        }
    });
}

// Returns 0 on success. Checks run in sequence and fill options as they go, so after a failure
// options may be partly changed and should not be used.
int ParseGameArgs(const std::vector<std::string>& words, GameOptions& options, std::ostream& err) {
    sim::Args args(words);
    auto scene = args.TakeOption("--scene");
    auto shot = args.TakeOption("--screenshot");
    auto frames = args.TakeInt("--frames", 1, 1'000'000);
    auto camera = args.TakeInt("--camera", 1, 4);
    auto size = args.TakeOption("--size");
    auto seed = args.TakeInt("--seed", 0, 0x7fffffffffffffff);
    auto join = args.TakeOption("--join");
    auto drive = args.TakeInt("--drive-ms", 0, 600'000);
    auto hud = args.TakeOption("--hud");
    auto quality = args.TakeOption("--quality");
    bool fullscreen = args.TakeFlag("--fullscreen");
    options.bot = args.TakeFlag("--bot");
    // The Take calls gather their errors in args, so one check after the last of them covers a bad
    // value in any option.
    if (!args.error().empty()) {
        err << "torvex: " << args.error() << "\n";
        return kExitBadArguments;
    }
    // Must follow all the Take calls: whatever they did not claim is an unknown word.
    if (!args.rest().empty()) {
        err << "torvex: unexpected '" << args.rest().front() << "'\n";
        return kExitBadArguments;
    }
    if (hud && *hud != "fps") {
        err << "torvex: --hud takes fps (the frame-time overlay), not '" << *hud << "'\n";
        return kExitBadArguments;
    }
    options.hudFps = hud.has_value();
    if (quality) {
        options.quality = PresetNamed(*quality);
        // Custom is a preset value of its own but describes no fixed quality to apply, so it is
        // refused like an unknown name.
        if (!options.quality || *options.quality == QualityPreset::Custom) {
            err << "torvex: --quality takes low, medium or high, not '" << *quality << "'\n";
            return kExitBadArguments;
        }
    }
    if (size && !ParseSize(*size, options.width, options.height)) {
        err << "torvex: --size takes WIDTHxHEIGHT in pixels, such as 1280x720\n";
        return kExitBadArguments;
    }
    if (scene) options.scene = *scene;
    if (shot) options.screenshot = *shot;
    if (frames) options.frames = static_cast<long>(*frames);
    if (camera) options.camera = static_cast<int>(*camera);
    if (seed) options.seed = static_cast<uint64_t>(*seed);
    if (join) options.join = *join;
    // The option is in whole milliseconds and the field in seconds: 2500 becomes 2.5.
    if (drive) options.driveSeconds = static_cast<double>(*drive) / 1000;
    if (options.join && !options.screenshot) {
        err << "torvex: --join is for a screenshot; in the window, join from the lobby\n";
        return kExitBadArguments;
    }
    options.fullscreen = fullscreen;
    return 0;
}

int RunWindow(const GameOptions& options, std::ostream& out, std::ostream& err) {
    if (!Window::DisplayAvailable()) {
        err << kNoDisplay << "\n";
        return kExitNoDisplay;
    }
    // A data folder the player cannot write to still gets a log: on standard error, said once.
    const std::string logPath = DataDir() + "/torvex.log";
    if (!Log::OpenFile(logPath)) {
        err << "torvex: cannot write the log " << logPath << " (" << std::strerror(errno)
            << "); the log goes to standard error\n";
        Log::SetEcho(true);
    }
    if (!SceneKnown(options.scene, err)) return kExitBadArguments;
    WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    auto window = Window::Open(wo);
    if (!window) {
        err << kNoDisplay << " (" << window.error() << ")\n";
        return kExitNoDisplay;
    }
    auto view = GameView::Create(**window);
    if (!view) {
        err << "torvex: cannot draw: " << view.error() << "\n";
        return 1;
    }

    // The player's own store. One that cannot be used is said on screen for the whole run,
    // and the game goes on in memory: nothing is saved, and the player knows it.
    auto opened = PreferenceStore::Open(PreferenceStore::DefaultPath());
    // Opening can fail without ending the run; opened is kept because its error goes both to the
    // log and to the session's on-screen message.
    PreferenceStore store = opened ? std::move(*opened) : PreferenceStore::InMemory();
    if (!opened) Log::Write(opened.error() + "; this run keeps its progress in memory only");
    DefaultRaceChoices(options, store);
    GameOptions run = options;
    if (!run.replays) run.replays = DataDir() + "/replays";

    // The window, view and store are declared before the session, so they are destroyed after it.
    // An empty message means progress is being saved.
    GameSession session(run, **window, **view, store,
                        opened ? std::string() : "Progress is not being saved: " + opened.error());
    out << "torvex: " << options.scene << " (F11 or Alt+Enter: fullscreen)\n";
    while ((*window)->PumpEvents() && !App::quitRequested()) session.Frame((*window)->PaceFrame());
    return 0;
}

// Needs options.screenshot to be set, as it is dereferenced without a check when the picture is
// written.
int RunScreenshot(const GameOptions& options, std::ostream& out, std::ostream& err) {
    if (!SceneKnown(options.scene, err)) return kExitBadArguments;
    WindowOptions wo;
    wo.offscreen = true;
    wo.width = options.width;
    wo.height = options.height;
    auto window = Window::Open(wo);
    if (!window) {
        err << "torvex: no offscreen OpenGL context for the screenshot: " << window.error() << "\n";
        return kExitNoDisplay;
    }
    auto view = GameView::Create(**window);
    if (!view) {
        err << "torvex: cannot draw: " << view.error() << "\n";
        return 1;
    }
    (*view)->renderer().SetQuality(PresetQuality(options.quality.value_or(QualityPreset::High)));
    // An in-memory store keeps the picture independent of the player's saved choices and leaves
    // their progress alone.
    PreferenceStore store = PreferenceStore::InMemory();
    ScopedPlayerPrefs usePrefs(store);
    DefaultRaceChoices(options, store);

    RuntimeConfig config;
    config.seed = options.seed.value_or(1);  // the same picture each time it is asked for
    Runtime rt(config);
    RegisterScenes(rt.scenes());
    GameView::Attach(rt);
    // Has to come before either load below, or the scene would start without its bot and camera.
    AddRunChoices(rt, options);
    // A multiplayer game's picture: the session the game has, run in real time.
    net::NetSession net(net::NetConfig::OnPort(Settings::Current().MultiplayerPort()));
    net::ScopedNetSession useNet(net);
    net::PollSessionEachFrame(rt);
    if (options.join) {
        rt.scenes().LoadSceneNow(scene_names::kTestOnline);
        rt.RunFrames(1);
        if (Status joined = JoinByTyping(rt, *options.join); !joined) {
            err << "torvex: " << joined.error() << "\n";
            return 1;
        }
    } else {
        rt.scenes().LoadSceneNow(options.scene);
    }
    // This frame, the frames - 2 below and the drawn one add up to the requested count: 10 runs as
    // 1 + 8 + 1. The clamp at 0 makes two the minimum here, and joining runs its own frames
    // beforehand.
    rt.RunFrames(1);
    // In a network game the frames are paced to real time; otherwise they run as fast as they can
    // be simulated.
    if (net.InGame()) RunPaced(rt, std::max(options.frames - 2, 0L), options.driveSeconds);
    else rt.RunFrames(std::max(options.frames - 2, 0L));
    // The picture's frame draws; the others only simulate.
    bool draw = true;
    // Added only now, so the earlier frames skip this drawing. The flag drops after one draw,
    // which keeps the paced frames after the picture from drawing again; the hook refers to
    // locals, so it must not run once this function returns.
    rt.AddHook(FramePhase::Draw, [&] {
        if (draw) (*view)->Draw(rt.scenes(), options.width, options.height, rt.time().unscaledDeltaTime);
        draw = false;
    });
    rt.RunFrames(1);
    // Read straight after the drawn frame, before anything else runs.
    RgbaImage image = (*view)->renderer().ReadFrame();
    // Name and frame number are noted before the session runs on, because those extra frames
    // advance the count and could change the active scene.
    const std::string pictured = rt.scenes().activeName();
    const long pictureFrame = rt.time().frameCount;
    // Keeps a network game running after the picture, at 60 frames for each second of the stay and
    // with no driving time.
    if (net.InGame()) RunPaced(rt, static_cast<long>(kStayAfterPictureS * 60), 0);
    // Clears the shared virtual input, so nothing held by the bot or the drive carries over beyond
    // this run.
    Input().Reset();
    if (!WritePng(*options.screenshot, image)) {
        err << "torvex: cannot write " << *options.screenshot << "\n";
        return 1;
    }
    const RenderStats& s = (*view)->stats();
    out << *options.screenshot << ": " << pictured << ", " << image.width << "x" << image.height << ", frame "
        << pictureFrame << ", " << s.drawCalls << " draw calls, " << s.triangles << " triangles, video driver "
        << (*window)->videoDriver() << "\n";
    return 0;
}

}  // namespace torvex::game
