// A whole headless race: three laps, five cars, the bot driving the player's car, on one core.
// Reports simulated seconds per wall second, the cost of one physics step with everything
// around it, and the process's peak memory. TORVEX_BENCH_CIRCUIT picks the circuit (a scene
// name; the test oval by default).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "bot/driving_bot.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "core/prefs_keys.h"
#include "platform/prefs/player_prefs.h"
#include "race/finish_race.h"
#include "scenes/race_kit.h"
#include "scenes/scenes.h"

namespace {

using namespace torvex;

std::string Circuit() {
    const char* c = std::getenv("TORVEX_BENCH_CIRCUIT");
    return c && *c ? c : "TestCircuit";
}

void BM_HeadlessRace(benchmark::State& state) {
    PreferenceStore prefs = PreferenceStore::InMemory();
    ScopedPlayerPrefs usePrefs(prefs);
    double simSeconds = 0;
    long steps = 0;
    for (auto _ : state) {
        prefs.SetInt(prefkeys::kTipoCarrera, 1);
        prefs.SetInt(prefkeys::kLaps, 3);
        prefs.SetInt(prefkeys::kDifficulty, 3);
        Input().Reset();
        Runtime rt;
        RegisterScenes(rt.scenes());
        if (!rt.scenes().LoadSceneNow(Circuit())) {
            state.SkipWithError("no such circuit");
            return;
        }
        Scene& scene = rt.scenes().active();
        FinishRace* finish = scene.FindSystem<RaceParts>()->finish;
        AddDrivingBot(scene);
        while (!finish->shown() && rt.time().fixedTime < 1800) rt.RunFrames(1);
        simSeconds += rt.time().fixedTime;
        steps += rt.time().fixedStepCount;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simSeconds, benchmark::Counter::kIsRate);
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_HeadlessRace)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
