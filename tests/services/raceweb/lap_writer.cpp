// raceweb_lap_writer DATABASE CHALLENGE: sets the challenge and reports laps until killed,
// printing each lap's time once the store has acknowledged it. The durability test kills it.
#include <cstdio>
#include <ctime>
#include <string>

#include "raceweb/storage.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: raceweb_lap_writer DATABASE CHALLENGE\n");
        return 2;
    }
    using namespace torvex::raceweb;
    torvex::Result<std::unique_ptr<Storage>> store = OpenStorage(argv[1]);
    if (!store) {
        std::fprintf(stderr, "%s\n", store.error().c_str());
        return 1;
    }
    const std::string challenge = argv[2];
    if (torvex::Status set = (*store)->SetChallenge({challenge, "MonacoGP"}, std::time(nullptr)); !set) {
        std::fprintf(stderr, "%s\n", set.error().c_str());
        return 1;
    }
    for (int64_t lap = 0; lap < 10'000'000; ++lap) {
        // One driver per lap, so the best laps list every one of them.
        Lap report{challenge, "MonacoGP", "w" + std::to_string(lap), "0007", 60000 + lap, std::time(nullptr)};
        torvex::Result<bool> stored = (*store)->ReportLap(report);
        if (!stored) {
            std::fprintf(stderr, "%s\n", stored.error().c_str());
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(report.timeMs));
        std::fflush(stdout);
    }
    return 0;
}
