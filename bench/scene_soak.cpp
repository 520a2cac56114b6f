// Every registered scene loaded in a row, headless, for a number of rounds in one runtime, as
// the soak runs it (scripts/soak.sh): the resident memory after each round shows whether
// anything a scene holds outlives it. Not a Google Benchmark: one long run, JSON on stdout.
// Usage: soak_scenes [ROUNDS (20)] [FRAMES per visit (120)]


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
#include "process_memory.h"
#include "scenes/scenes.h"

namespace {

using torvex::bench::PeakRssMb;
using torvex::bench::RssMb;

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
