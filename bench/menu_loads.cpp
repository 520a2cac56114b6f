// The road from the menus to the grid: from "Next" on circuit selection to the first frame of
// the race, for every circuit, headless and in a window (offscreen at 1280×720, each scene
// dressed for the view as the game does, the first race frame drawn). Counters: the slowest
// circuit and its time, and the mean. Then memory over two rounds of every menu scene, a walk
// through all the circuits on the selection screen, and every circuit in a row: what the
// second round adds shows a leak across scene loads.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "apps/game/game_view.h"
#include "apps/sim/ui_driver.h"
#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "frontend/select_circuit.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/window.h"
#include "process_memory.h"
#include "scenes/scenes.h"

namespace {

using torvex::bench::PeakRssMb;
using torvex::bench::RssMb;

using namespace torvex;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720;

/// The window and its view, made once: null when no OpenGL context can be had here.
struct View {
    std::unique_ptr<Window> window;
    std::unique_ptr<game::GameView> view;
    std::string why;
    View() {
        WindowOptions o;
        o.offscreen = true;
        o.width = kWidth;
        o.height = kHeight;
        auto w = Window::Open(o);
        if (!w) {
            why = w.error();
            return;
        }
        window = std::move(*w);
        auto v = game::GameView::Create(*window);
        if (!v) {
            why = v.error();
            return;
        }
        view = std::move(*v);
    }
};

View& TheView() {
    static View v;
    return v;
}

/// Seconds from pressing "Next" on circuit selection to the end of the race's first frame.
double NextToFirstFrame(int circuit, bool window) {
    PreferenceStore prefs = PreferenceStore::InMemory();
    ScopedPlayerPrefs usePrefs(prefs);
    prefs.SetInt(prefkeys::kTipoCarrera, 1);
    prefs.SetInt(prefkeys::kCircuit, circuit);
    Input().Reset();
    Runtime rt;
    RegisterScenes(rt.scenes());
    View& v = TheView();
    if (window) game::GameView::Attach(rt);
    sim::UiDriver ui(rt, prefs);
    rt.scenes().LoadSceneNow("SelectCircuit");
    rt.RunFrames(1);
    const auto t0 = Clock::now();
    (void)ui.Press("Next");  // the frame that loads the circuit at its end, and the race's first
    if (window) {
        v.view->Draw(rt.scenes(), kWidth, kHeight, 1.0f / 60.0f);
        glFinish();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_NextToFirstRaceFrame(benchmark::State& state, bool window) {
    if (window && !TheView().view) {
        state.SkipWithError(("no offscreen OpenGL context: " + TheView().why).c_str());
        return;
    }
    double slowest = 0, total = 0;
    int slowestCircuit = 0;
    for (auto _ : state) {
        for (int c = 1; c <= CircuitCatalogue::kCount; ++c) {
            const double s = NextToFirstFrame(c, window);
            total += s;
            if (s > slowest) slowest = s, slowestCircuit = c;
        }
    }
    state.counters["slowest_s"] = slowest;
    state.counters["slowest_circuit"] = slowestCircuit;
    state.counters["mean_s"] = total / (CircuitCatalogue::kCount * static_cast<double>(state.iterations()));
    state.counters["peak_rss_MB"] = PeakRssMb();
}

/// Every menu scene and every circuit, one after another, in one runtime, drawn once each.
void VisitAll(Runtime& rt, View& v) {
    static const char* kMenus[] = {"Splash", "MainMenu", "MenuRaces", "SelectCar", "Shop", "SelectCircuit",
                                   "Options", "Championship", "MenuMulti"};
    auto visit = [&](std::string_view scene) {
        rt.scenes().LoadSceneNow(scene);
        rt.RunFrames(2);
        v.view->Draw(rt.scenes(), kWidth, kHeight, 1.0f / 60.0f);
        glFinish();
    };
    for (const char* m : kMenus) visit(m);
    // A player browsing every circuit on the selection screen, one picture drawn at a time.
    visit("SelectCircuit");
    SelectCircuit* select = nullptr;
    for (const auto& g : rt.scenes().active().objects())
        if (auto* c = g->GetComponent<SelectCircuit>()) select = c;
    for (int i = 0; select && i < CircuitCatalogue::kCount; ++i) {
        select->NextCircuit();
        rt.RunFrames(1);
        v.view->Draw(rt.scenes(), kWidth, kHeight, 1.0f / 60.0f);
    }
    glFinish();
    for (const Circuit& c : CircuitCatalogue::All()) visit(c.scene);
}

void BM_MemoryOverTwoRounds(benchmark::State& state) {
    View& v = TheView();
    if (!v.view) {
        state.SkipWithError(("no offscreen OpenGL context: " + v.why).c_str());
        return;
    }
    double first = 0, second = 0;
    for (auto _ : state) {
        PreferenceStore prefs = PreferenceStore::InMemory();
        ScopedPlayerPrefs usePrefs(prefs);
        prefs.SetInt(prefkeys::kTipoCarrera, 1);
        prefs.SetInt(prefkeys::kLaps, 3);
        Runtime rt;
        RegisterScenes(rt.scenes());
        game::GameView::Attach(rt);
        VisitAll(rt, v);
        first = RssMb();
        VisitAll(rt, v);
        second = RssMb();
    }
    state.counters["rss_after_round1_MB"] = first;
    state.counters["rss_after_round2_MB"] = second;
    state.counters["growth_round2_MB"] = second - first;
    state.counters["peak_rss_MB"] = PeakRssMb();
}

BENCHMARK_CAPTURE(BM_NextToFirstRaceFrame, Headless, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_NextToFirstRaceFrame, Window, true)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MemoryOverTwoRounds)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
