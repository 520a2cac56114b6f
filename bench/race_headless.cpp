// A whole headless race: three laps, five cars, the bot driving the player's car, on one core.
// Reports simulated seconds per wall second, the cost of one physics step with everything
// around it, and the process's peak memory, with the store in memory (/0) and on disk (/1), as
// the game has it. TORVEX_BENCH_CIRCUIT picks the circuit (a scene name; the test oval by
// default).
//
// BM_RaceStepOverWrapper holds the race's step on Australia (store on disk) against the
// wrapper's own step on the floor scene of bench_physics_step, in alternating batches under the
// same machine load. BM_RaceStepOverWrapperOnItsCircuit holds it against the wrapper's step
// on Australia itself, the race's world with the floor scene's driver in the cars and no game
// part running: what the game costs over the physics it stands on, the world being the same.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/car_engine.h"
#include "bot/driving_bot.h"
#include "core/prefs_keys.h"
#include "floor_scene.h"
#include "platform/engine/runtime.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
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
/// many steps of the yardstick that `yardstickFor(prefs)` gives for that race (null when it has
/// none). The ratio is of the sums over the races.
template <class YardstickFor>
void RaceAgainst(benchmark::State& state, YardstickFor&& yardstickFor) {
    constexpr int kBatch = 100;  // steps
    DiskStore disk;
    std::optional<PreferenceStore> store = disk.Open();
    if (!store) {
        state.SkipWithError("no store file");
        return;
    }
    PreferenceStore& prefs = *store;
    ScopedPlayerPrefs usePrefs(prefs);
    using Clock = std::chrono::steady_clock;
    double raceNs = 0, yardstickNs = 0;
    long steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* yardstick = yardstickFor(prefs);
        Race race(prefs, "Australia");
        if (!race.loaded() || !yardstick) {
            state.SkipWithError("no Australia, or no yardstick on it");
            return;
        }
        state.ResumeTiming();
        while (!race.over()) {
            const long before = race.time().fixedStepCount;
            const auto t0 = Clock::now();
            race.Frames(kBatch);
            const auto t1 = Clock::now();
            const long n = race.time().fixedStepCount - before;
            for (long i = 0; i < n; ++i) yardstick->Step();
            const auto t2 = Clock::now();
            raceNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
            yardstickNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
            steps += n;
        }
    }
    state.counters["race_us_per_step"] = raceNs / 1000 / static_cast<double>(steps);
    state.counters["wrapper_us_per_step"] = yardstickNs / 1000 / static_cast<double>(steps);
    state.counters["ratio"] = raceNs / yardstickNs;
}

/// The floor scene's wrapper, one for every race, settled and going.
void BM_RaceStepOverWrapper(benchmark::State& state) {
    std::unique_ptr<bench::WrapperWorld> floor;
    RaceAgainst(state, [&](PreferenceStore&) {
        if (!floor) {
            floor = std::make_unique<bench::WrapperWorld>();
            for (int i = 0; i < 360; ++i) floor->Step();  // settle and get going
        }
        return floor.get();
    });
}
BENCHMARK(BM_RaceStepOverWrapper)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The wrapper's own step on the race's world: Australia as the race builds it, its five cars
/// driven by the floor scene's small driver along the racing line (five sensor rays each, a
/// speed the bends allow), the world stepped directly with no game part running. Against the
/// race's step this is what the game costs over the physics of the same circuit.
class CircuitWrapper {
public:
    CircuitWrapper(PreferenceStore& prefs, const std::string& circuit) {
        prefs.SetInt(prefkeys::kTipoCarrera, 1);
        prefs.SetInt(prefkeys::kLaps, 3);
        Input().Reset();
        RegisterScenes(rt_.scenes());
        if (!rt_.scenes().LoadSceneNow(circuit)) return;
        rt_.RunFrames(1);  // every part started, the cars on the grid, the world built
        scene_ = &rt_.scenes().active();
        world_ = &scene_->System<PhysicsWorld>();
        const GameObject* first = scene_->Find("CarIA1");
        const auto* ai = first ? first->GetComponent<CarEngine>() : nullptr;
        if (!ai) return;
        for (const Transform* node : ai->racingLine()) line_.push_back(node->position());
        for (const char* name : {"CarIA1", "CarIA2", "CarIA3", "CarIA4", "Torvex2018"}) {
            GameObject* g = scene_->Find(name);
            if (!g) return;
            Car c{g, g->GetComponent<Rigidbody>(), {}, Nearest(g->transform().position())};
            const char* wheels[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
            for (size_t w = 0; w < 4; ++w)
                if (Transform* t = g->transform().Find(wheels[w])) c.wheels[w] = t->gameObject().GetComponent<WheelCollider>();
            if (!c.body || std::find(c.wheels.begin(), c.wheels.end(), nullptr) != c.wheels.end()) return;
            cars_.push_back(c);
        }
    }

    bool loaded() const { return cars_.size() == 5 && line_.size() > 3; }

    void Step() {
        for (Car& c : cars_) {
            const Transform& t = c.object->transform();
            const Vector3 pos = t.position(), fwd = t.forward(), right = t.right(), up = t.up();
            const size_t n = line_.size();
            for (int k = 0; k < 2 && Distance(line_[(c.node + 1) % n], pos) < Distance(line_[c.node], pos); ++k)
                c.node = (c.node + 1) % n;
            const Vector3 aim = line_[(c.node + 1) % n] - pos;
            const float steer = std::clamp(std::atan2(Dot(aim, right), Dot(aim, fwd)) * kRadToDeg * 1.5f,
                                           -bench::kMaxSteer, bench::kMaxSteer);
            const float speed = c.body->velocity().magnitude(), target = TargetSpeed(c.node);
            c.wheels[2]->motorTorque = c.wheels[3]->motorTorque = speed < target ? 1500.0f : 0.0f;
            for (WheelCollider* w : c.wheels) w->brakeTorque = speed > target + 2.0f ? 1500.0f : 0.0f;
            c.wheels[0]->steerAngle = c.wheels[1]->steerAngle = steer;
            bench::Sensors(pos, fwd, right, up, [&](const Vector3& o, const Vector3& d) {
                RaycastHit hit;
                return Physics::Raycast(*scene_, o, d, hit, bench::kSensorLength) ? 1 : 0;
            });
            speedSum_ += speed;
            Unstick(c, speed);
        }
        world_->FixedStep(bench::kDt);
        ++steps_;
    }

    /// (m/s) the cars' mean speed over the steps so far: the yardstick drives.
    double meanSpeed() const { return steps_ ? speedSum_ / static_cast<double>(steps_ * cars_.size()) : 0; }
    int resets() const { return resets_; }

private:
    struct Car {
        GameObject* object;
        Rigidbody* body;
        std::array<WheelCollider*, 4> wheels;  // FL FR RL RR
        size_t node;                            // nearest node of the racing line
        int stopped = 0;                        // steps in a row below walking pace
    };

    size_t Nearest(const Vector3& p) const {
        size_t best = 0;
        for (size_t i = 1; i < line_.size(); ++i)
            if (Distance(line_[i], p) < Distance(line_[best], p)) best = i;
        return best;
    }

    /// (m/s) what the bends of the next few nodes allow at about 0.8 g, braking at 0.6 g.
    float TargetSpeed(size_t i) const {
        const size_t n = line_.size();
        float target = 30.0f, ahead = 0;
        for (size_t k = 0; k < 6; ++k) {
            const Vector3 a = line_[(i + k) % n], b = line_[(i + k + 1) % n], c = line_[(i + k + 2) % n];
            const float ab = Distance(a, b), bc = Distance(b, c), ca = Distance(c, a);
            const float twiceArea = Cross(b - a, c - a).magnitude();
            const float radius = twiceArea > 1e-3f ? ab * bc * ca / (2 * twiceArea) : 1e6f;
            const float bend = std::clamp(std::sqrt(8.0f * radius), 8.0f, 30.0f);
            target = std::min(target, std::sqrt(bend * bend + 2 * 6.0f * ahead));
            ahead += ab;
        }
        return target;
    }

    /// A car stopped against a wall for two seconds goes back onto the line, as the game's
    /// reset would put it.
    void Unstick(Car& c, float speed) {
        c.stopped = speed < 0.5f ? c.stopped + 1 : 0;
        if (c.stopped < 120) return;
        c.stopped = 0;
        const size_t n = line_.size();
        Vector3 along = line_[(c.node + 1) % n] - line_[c.node];
        along.y = 0;
        c.object->transform().SetPositionAndRotation(line_[c.node] + Vector3::up() * 0.5f, Quaternion::LookRotation(along));
        c.body->SetVelocity(Vector3::zero());
        c.body->SetAngularVelocity(Vector3::zero());
        ++resets_;
    }

    Runtime rt_;
    Scene* scene_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    std::vector<Vector3> line_;
    std::vector<Car> cars_;
    double speedSum_ = 0;
    long steps_ = 0;
    int resets_ = 0;
};

/// As BM_RaceStepOverWrapper, against the wrapper on the race's own circuit, a new one beside
/// each race.
void BM_RaceStepOverWrapperOnItsCircuit(benchmark::State& state) {
    std::unique_ptr<CircuitWrapper> wrapper;
    RaceAgainst(state, [&](PreferenceStore& p) {
        wrapper = std::make_unique<CircuitWrapper>(p, "Australia");
        return wrapper->loaded() ? wrapper.get() : nullptr;
    });
    if (wrapper) {
        state.counters["wrapper_mean_speed"] = wrapper->meanSpeed();
        state.counters["wrapper_resets"] = wrapper->resets();
    }
}
BENCHMARK(BM_RaceStepOverWrapperOnItsCircuit)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
