// Every registered scene loaded in a row, headless, for a number of rounds in one runtime, as
// the soak runs it (scripts/soak.sh): the resident memory after each round shows whether
// anything a scene holds outlives it. Not a Google Benchmark: one long run, JSON on stdout.
// Usage: soak_scenes [ROUNDS (20)] [FRAMES per visit (120)]

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/sim/online_services.h"
#include "core/prefs_keys.h"
#include "platform/engine/runtime.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/preference_store.h"
#include "scenes/scenes.h"

namespace {

double PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double RssMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

long Arg(int argc, char** argv, int i, long fallback) {
    if (argc <= i) return fallback;
    char* end = nullptr;
    const long v = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || v < 1 || v > 100000) {
        std::cerr << "soak_scenes: '" << argv[i] << "' is not a count\n";
        std::exit(2);
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace torvex;
    const long rounds = Arg(argc, argv, 1, 20);
    const long frames = Arg(argc, argv, 2, 120);

    PreferenceStore prefs = PreferenceStore::InMemory();
    ScopedPlayerPrefs usePrefs(prefs);
    // A race opened straight, as the window's command line does: a single race of three laps.
    prefs.SetInt(prefkeys::kTipoCarrera, 1);
    prefs.SetInt(prefkeys::kLaps, 3);
    Runtime rt;
    RegisterScenes(rt.scenes());
    sim::OnlineServices online(rt);
    const std::vector<std::string> names = rt.scenes().RegisteredNames();

    nlohmann::json rss = nlohmann::json::array();
    for (long r = 0; r < rounds; ++r) {
        for (const std::string& name : names) {
            rt.scenes().LoadSceneNow(name);
            rt.RunFrames(frames);
        }
        rss.push_back(RssMb());
        std::cerr << "soak_scenes: round " << r + 1 << " of " << rounds << ": " << rss.back().get<double>() << " MB\n";
    }
    const double first = rss.front().get<double>(), last = rss.back().get<double>();
    std::cout << nlohmann::json{{"scenes", names.size()},
                                {"rounds", rounds},
                                {"frames_per_visit", frames},
                                {"rss_after_round_MB", rss},
                                {"growth_after_round1_MB", last - first},
                                {"peak_rss_MB", PeakRssMb()}}
                     .dump()
              << "\n";
    return 0;
}
