// `torvex-sim season`'s work: 21 rounds through the screens (menus, championship screen,
// race with the bot, finish screen, back), at difficulty 2, on one core. Beside it the same
// 21 championship races loaded straight, as bench_race_headless loads its one, so that what
// the screens add shows. Counters: simulated seconds per wall second over the whole run, the
// run's wall and simulated time, and the peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "apps/sim/season_command.h"
#include "bot/driving_bot.h"
#include "core/circuit_catalogue.h"
#include "core/prefs_keys.h"
#include "core/race_type.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/prefs/player_prefs.h"
#include "race/finish_race.h"
#include "scenes/race_kit.h"
#include "scenes/scenes.h"

namespace {

using namespace torvex;
using Clock = std::chrono::steady_clock;

constexpr int kDifficulty = 2;

void Report(benchmark::State& state, double simSeconds, double wallSeconds) {
    const double n = static_cast<double>(state.iterations());
    state.counters["sim_s_per_wall_s"] = simSeconds / wallSeconds;
    state.counters["season_wall_s"] = wallSeconds / n;
    state.counters["season_sim_s"] = simSeconds / n;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_SeasonThroughTheScreens(benchmark::State& state) {
    double sim = 0, wall = 0;
    for (auto _ : state) {
        PreferenceStore prefs = PreferenceStore::InMemory();
        sim::SeasonOptions o;
        o.difficulty = kDifficulty;
        Result<sim::SeasonReport> r = sim::PlaySeason(prefs, o);
        if (!r || !r->over) {
            state.SkipWithError(r ? "the season did not end" : r.error().c_str());
            return;
        }
        sim += r->simSeconds;
        wall += r->wallSeconds;
    }
    Report(state, sim, wall);
}

/// The same rounds with no screen between them: each circuit loaded straight into a fresh
/// runtime, raced to its finish screen.
void BM_CalendarRacesStraight(benchmark::State& state) {
    double sim = 0, wall = 0;
    for (auto _ : state) {
        PreferenceStore prefs = PreferenceStore::InMemory();
        ScopedPlayerPrefs usePrefs(prefs);
        prefs.SetInt(prefkeys::kTipoCarrera, RaceType::Championship);
        prefs.SetInt(prefkeys::kLaps, 3);
        prefs.SetInt(prefkeys::kDifficulty, kDifficulty);
        for (int round = 1; round <= CircuitCatalogue::kCalendarRounds; ++round) {
            const auto t0 = Clock::now();
            {
                Input().Reset();
                Runtime rt;
                RegisterScenes(rt.scenes());
                rt.scenes().LoadSceneNow(CircuitCatalogue::ByCalendar(round)->scene);
                Scene& scene = rt.scenes().active();
                FinishRace* finish = scene.FindSystem<RaceParts>()->finish;
                AddDrivingBot(scene);
                while (!finish->shown() && rt.time().fixedTime < 1800) rt.RunFrames(1);
                sim += rt.time().fixedTime;
            }  // the scene's teardown counts, as the season's next load pays for it
            wall += std::chrono::duration<double>(Clock::now() - t0).count();
        }
    }
    Report(state, sim, wall);
}

BENCHMARK(BM_SeasonThroughTheScreens)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CalendarRacesStraight)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
