// A whole headless race: three laps, five cars, the bot driving the player's car, on one core.
// Reports simulated seconds per wall second, the cost of one physics step with everything
// around it, and the process's peak memory, with the store in memory (/0) and on disk (/1), as
// the game has it. TORVEX_BENCH_CIRCUIT picks the circuit (a scene name; the test oval by
// default).
//
// BM_RaceStepOverWrapper holds the race's step on Australia (store on disk) against the
// wrapper's own step on the floor scene of bench_physics_step, in alternating batches under the
// same machine load: what the game costs over the physics it stands on.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bot/driving_bot.h"
#include "core/prefs_keys.h"
#include "floor_scene.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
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

/// A store file in a folder of this process's own, removed with it.
class DiskStore {
public:
    DiskStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "torvex-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~DiskStore() {
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    DiskStore(const DiskStore&) = delete;
    DiskStore& operator=(const DiskStore&) = delete;

    std::optional<PreferenceStore> Open() const {
        if (folder_.empty()) return std::nullopt;
        auto store = PreferenceStore::Open(folder_ + "/prefs.db");
        if (!store) return std::nullopt;
        return std::move(*store);
    }

private:
    std::string folder_;
};

/// One race from the grid to the finish screen, a frame at a time.
class Race {
public:
    Race(PreferenceStore& prefs, const std::string& circuit) {
        prefs.SetInt(prefkeys::kTipoCarrera, 1);
        prefs.SetInt(prefkeys::kLaps, 3);
        prefs.SetInt(prefkeys::kDifficulty, 3);
        Input().Reset();
        RegisterScenes(rt_.scenes());
        if (!rt_.scenes().LoadSceneNow(circuit)) return;
        Scene& scene = rt_.scenes().active();
        finish_ = scene.FindSystem<RaceParts>()->finish;
        AddDrivingBot(scene);
    }

    bool loaded() const { return finish_ != nullptr; }
    bool over() { return !finish_ || finish_->shown() || rt_.time().fixedTime >= 1800; }
    void Frames(int n) { rt_.RunFrames(n); }
    const Time& time() { return rt_.time(); }

private:
    Runtime rt_;
    FinishRace* finish_ = nullptr;
};

void BM_HeadlessRace(benchmark::State& state) {
    DiskStore disk;
    std::optional<PreferenceStore> prefs = state.range(0) ? disk.Open() : PreferenceStore::InMemory();
    if (!prefs) {
        state.SkipWithError("no store file");
        return;
    }
    ScopedPlayerPrefs usePrefs(*prefs);
    double simSeconds = 0;
    long steps = 0;
    for (auto _ : state) {
        Race race(*prefs, Circuit());
        if (!race.loaded()) {
            state.SkipWithError("no such circuit");
            return;
        }
        while (!race.over()) race.Frames(1);
        simSeconds += race.time().fixedTime;
        steps += race.time().fixedStepCount;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simSeconds, benchmark::Counter::kIsRate);
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_HeadlessRace)->ArgName("disk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

/// Each iteration a whole race on Australia, its frames in batches, each batch followed by as
/// many steps of the floor scene. The ratio is of the sums over the race.
void BM_RaceStepOverWrapper(benchmark::State& state) {
    constexpr int kBatch = 100;  // steps
    DiskStore disk;
    std::optional<PreferenceStore> prefs = disk.Open();
    if (!prefs) {
        state.SkipWithError("no store file");
        return;
    }
    ScopedPlayerPrefs usePrefs(*prefs);
    auto floor = std::make_unique<bench::WrapperWorld>();
    for (int i = 0; i < 360; ++i) floor->Step();  // settle and get going
    using Clock = std::chrono::steady_clock;
    double raceNs = 0, floorNs = 0;
    long steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Race race(*prefs, "Australia");
        if (!race.loaded()) {
            state.SkipWithError("no Australia");
            return;
        }
        state.ResumeTiming();
        while (!race.over()) {
            const long before = race.time().fixedStepCount;
            const auto t0 = Clock::now();
            race.Frames(kBatch);
            const auto t1 = Clock::now();
            const long n = race.time().fixedStepCount - before;
            for (long i = 0; i < n; ++i) floor->Step();
            const auto t2 = Clock::now();
            raceNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            floorNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
            steps += n;
        }
    }
    state.counters["race_us_per_step"] = raceNs / 1000 / static_cast<double>(steps);
    state.counters["wrapper_us_per_step"] = floorNs / 1000 / static_cast<double>(steps);
    state.counters["ratio"] = raceNs / floorNs;
}
BENCHMARK(BM_RaceStepOverWrapper)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
