// One game-window frame of a race (the test circuit, and two catalogue circuits with their
// scenery: Australia's parkland, Monaco's streets), offscreen at 1280×720: the simulation,
// the draw submission (gathering the scene, shadow map, sky, batches, cars, widgets) and,
// apart, the wait for the GPU (Mesa's llvmpipe here, so the CPU draws the pixels too).
// Counters: the draw calls and triangles of the busiest frame and the process's peak resident
// memory. Time is wall time per frame; CPU is this thread's, the rasteriser's threads aside.
//
// The renderer needs an OpenGL context: SDL's offscreen driver gives one without a display.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <string>

#include "apps/game/game_view.h"
#include "core/prefs_keys.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "process_memory.h"
#include "scenes/scenes.h"

namespace {

using torvex::bench::PeakRssMb;

using namespace torvex;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720;

/// The window, view and a race under way, made once for every benchmark.
struct RaceView {
    std::unique_ptr<Window> window;
    std::unique_ptr<game::GameView> view;
    PreferenceStore prefs = PreferenceStore::InMemory();
    std::unique_ptr<ScopedPlayerPrefs> usePrefs;
    std::unique_ptr<Runtime> rt;
    std::string why;

    bool Start() {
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
        return true;
    }
    /// A fresh race, just past the start lights: every car moving.
    void Restart(const char* scene) {
        Input().Reset();
        rt = std::make_unique<Runtime>();
        RegisterScenes(rt->scenes());
        game::GameView::Attach(*rt);
        rt->scenes().LoadSceneNow(scene);
        rt->RunFrames(200);
        Input().SetAxis(axes::kVertical, 1);
    }
};

RaceView& Race() {
    static RaceView race;
    static bool started = race.Start();
    (void)started;
    return race;
}

void BM_RaceFrame(benchmark::State& state, bool draw, const char* scene) {
    RaceView& race = Race();
    if (!race.view) {
        state.SkipWithError(("no offscreen OpenGL context: " + race.why).c_str());
        return;
    }
    race.Restart(scene);
    double simMs = 0, submitMs = 0, gpuMs = 0;
    RenderStats most;
    for (auto _ : state) {
        auto t0 = Clock::now();
        race.rt->Frame(1.0f / 60.0f);
        auto t1 = Clock::now();
        simMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        if (!draw) continue;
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
    if (draw) {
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

// Ten seconds of racing from the start, the same frames every run.
BENCHMARK_CAPTURE(BM_RaceFrame, SimOnly, false, "TestCircuit")->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK_CAPTURE(BM_RaceFrame, SimAndDraw, true, "TestCircuit")->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK_CAPTURE(BM_RaceFrame, SimAndDrawAustralia, true, "Australia")->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK_CAPTURE(BM_RaceFrame, SimAndDrawMonaco, true, "Monaco")->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
