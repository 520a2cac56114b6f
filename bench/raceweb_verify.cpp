// What verifying a challenge lap costs the race web service: the CPU a check takes (the
// replay decoded, its race run again headless, the lap compared) as a share of the lap's own
// length, for a lap of about 90 s. TORVEX_BENCH_TRACK picks the challenge track (BelgianGP
// by default).
//
//   bench_raceweb_verify                         # the benchmark
//   bench_raceweb_verify write FILE [FRAME]      # a bot's challenge lap to FILE, for curl and
//                                                # wrk (scripts/bench-raceweb-verify.sh); with
//                                                # FRAME, that frame's throttle flipped

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "raceweb/lap_check.h"
#include "services/raceweb/challenge_replay.h"

namespace {

using namespace torvex;

std::string Track() {
    const char* track = std::getenv("TORVEX_BENCH_TRACK");
    return track && *track ? track : "BelgianGP";
}

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_VerifyLap(benchmark::State& state) {
    Result<test::ChallengeLap> lap = test::DriveChallengeLap(test::Driver("Bench", Track()), 7);
    if (!lap) {
        state.SkipWithError(lap.error().c_str());
        return;
    }
    const std::string bytes = EncodeReplay(lap->replay);
    double cpu = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        Status checked = raceweb::CheckLapReplay(lap->claim, bytes);
        cpu += CpuSeconds() - start;
        if (!checked) {
            state.SkipWithError(checked.error().c_str());
            return;
        }
    }
    const double lapS = static_cast<double>(lap->claim.timeMs) / 1000;
    const double runS = static_cast<double>(lap->replay.frames.size()) * lap->replay.frameTime;
    const double perCheck = cpu / static_cast<double>(state.iterations());
    state.counters["lap_s"] = lapS;
    state.counters["run_s"] = runS;  // the run up to the lap's end, the start lights included
    state.counters["replay_bytes"] = static_cast<double>(bytes.size());
    state.counters["cpu_s_per_check"] = perCheck;
    state.counters["cpu_per_lap_s"] = perCheck / lapS;
}
BENCHMARK(BM_VerifyLap)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int WriteLap(int argc, char** argv) {
    Result<test::ChallengeLap> lap = test::DriveChallengeLap(test::Driver("Week 1", "MonacoGP"), 11);
    if (!lap) {
        std::fprintf(stderr, "bench_raceweb_verify: %s\n", lap.error().c_str());
        return 1;
    }
    if (argc > 3) {
        const size_t frame = std::strtoul(argv[3], nullptr, 10);
        if (frame >= lap->replay.frames.size()) {
            std::fprintf(stderr, "bench_raceweb_verify: the lap has %zu frames\n", lap->replay.frames.size());
            return 2;
        }
        InputFrame& f = lap->replay.frames[frame];
        f.vertical = f.vertical > 0 ? 0.0f : 1.0f;
    }
    if (Status written = WriteReplay(argv[2], lap->replay); !written) {
        std::fprintf(stderr, "bench_raceweb_verify: %s\n", written.error().c_str());
        return 1;
    }
    std::printf("challenge_id=%s track=%s username=%s user_number=%s time=%lld frames=%zu\n",
                lap->claim.challengeId.c_str(), lap->claim.track.c_str(), lap->claim.username.c_str(),
                lap->claim.userNumber.c_str(), static_cast<long long>(lap->claim.timeMs), lap->replay.frames.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "write") return WriteLap(argc, argv);
    raceweb::PrepareLapChecks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
