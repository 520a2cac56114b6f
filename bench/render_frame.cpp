// One game-window frame of a race at each quality preset, offscreen at 1280×720 on the
// software renderer (Mesa's llvmpipe with 4 rasteriser threads, unless the environment says
// otherwise), on the test circuit and the busiest catalogue circuits: Australia's parkland,
// Monaco's streets, the Nürburgring's length of stands and trees. Named
// BM_RaceFrame/<circuit>/<preset>; BM_RaceFrame/SimOnly is the simulation alone.
//
// Each frame: the simulation, the draw submission (gathering the scene, shadow map, batches,
// cars, sky, widgets) and, apart, the wait for the rasteriser. Counters: the draw calls and
// triangles of the busiest frame and the process's peak resident memory. Time is wall time
// per frame; CPU is this thread's, the rasteriser's threads aside.
//
// The renderer needs an OpenGL context: SDL's offscreen driver gives one without a display.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "apps/game/game_view.h"
#include "core/prefs_keys.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/render_quality.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "process_memory.h"
#include "scenes/scenes.h"

namespace {

using torvex::bench::PeakRssMb;

using namespace torvex;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720;
// Five seconds of racing from the start, the same frames every run; TORVEX_BENCH_FRAMES asks
// for fewer or more.
int Frames() {
    const char* v = std::getenv("TORVEX_BENCH_FRAMES");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 300;
}

/// The window, view and a race under way, made once for every benchmark and ended by main()
/// before the process's statics go (the race's sound sources need the sound layer).
struct RaceView {
    std::unique_ptr<Window> window;
    std::unique_ptr<game::GameView> view;
    PreferenceStore prefs = PreferenceStore::InMemory();
    std::unique_ptr<ScopedPlayerPrefs> usePrefs;
    std::unique_ptr<Runtime> rt;
    std::string why;
    bool tried = false;

    bool Start() {
        tried = true;
        WindowOptions o;
        o.offscreen = true;
        o.width = kWidth;
        o.height = kHeight;
        auto opened = Window::Open(o);
        if (!opened) {
            why = opened.error();
            return false;
        }
        window = std::move(*opened);
        auto made = game::GameView::Create(*window);
        if (!made) {
            why = made.error();
            return false;
        }
        view = std::move(*made);
        usePrefs = std::make_unique<ScopedPlayerPrefs>(prefs);
        prefs.SetInt(prefkeys::kTipoCarrera, 1);
        prefs.SetInt(prefkeys::kLaps, 3);
        prefs.SetInt(prefkeys::kCamera, 1);
        benchmark::AddCustomContext("renderer", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        return true;
    }
    /// A fresh race, just past the start lights: every car moving.
    void Restart(const std::string& scene) {
        Input().Reset();
        rt.reset();
        rt = std::make_unique<Runtime>();
        RegisterScenes(rt->scenes());
        game::GameView::Attach(*rt);
        rt->scenes().LoadSceneNow(scene);
        rt->RunFrames(200);
        Input().SetAxis(axes::kVertical, 1);
    }
    /// The race first, then what draws it.
    void Stop() {
        Input().Reset();
        rt.reset();
        usePrefs.reset();
        view.reset();
        window.reset();
    }
};

RaceView& Race() {
    static RaceView race;
    if (!race.tried) race.Start();
    return race;
}

void BM_RaceFrame(benchmark::State& state, const std::string& scene, std::optional<QualityPreset> preset) {
    RaceView& race = Race();
    if (!race.view) {
        state.SkipWithError(("no offscreen OpenGL context: " + race.why).c_str());
        return;
    }
    if (preset) race.view->renderer().SetQuality(PresetQuality(*preset));
    race.Restart(scene);
    double simMs = 0, submitMs = 0, gpuMs = 0;
    RenderStats most;
    for (auto _ : state) {
        auto t0 = Clock::now();
        race.rt->Frame(1.0f / 60.0f);
        auto t1 = Clock::now();
        simMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        if (!preset) continue;
        race.view->Draw(race.rt->scenes(), kWidth, kHeight, 1.0f / 60.0f);
        auto t2 = Clock::now();
        glFinish();  // the pixels themselves, so the next frame starts clean
        auto t3 = Clock::now();
        submitMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        gpuMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
        if (race.view->stats().drawCalls > most.drawCalls) most = race.view->stats();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sim_ms"] = simMs / n;
    if (preset) {
        // The busiest frame of the run: the budget is for the worst view, not the average.
        state.counters["submit_ms"] = submitMs / n;
        state.counters["gpu_wait_ms"] = gpuMs / n;
        state.counters["max_draw_calls"] = most.drawCalls;
        state.counters["shadow_draws"] = most.shadowDrawCalls;
        state.counters["ui_draws"] = most.uiDrawCalls;
        state.counters["triangles"] = static_cast<double>(most.triangles);
    }
    state.counters["peak_rss_MB"] = PeakRssMb();
}

}  // namespace

int main(int argc, char** argv) {
    // The machine a player without a graphics card has; the environment may ask otherwise.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("LP_NUM_THREADS", "4", 0);
    benchmark::RegisterBenchmark("BM_RaceFrame/SimOnly", BM_RaceFrame, std::string("TestCircuit"), std::nullopt)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2 * Frames());
    for (const char* circuit : {"TestCircuit", "Australia", "Monaco", "Nurburgring"})
        for (QualityPreset preset : {QualityPreset::Low, QualityPreset::Medium, QualityPreset::High})
            benchmark::RegisterBenchmark(
                ("BM_RaceFrame/" + std::string(circuit) + "/" + std::string(PresetName(preset))).c_str(), BM_RaceFrame,
                std::string(circuit), std::optional<QualityPreset>(preset))
                ->Unit(benchmark::kMillisecond)
                ->Iterations(Frames());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    Race().Stop();
    benchmark::Shutdown();
    return 0;
}
