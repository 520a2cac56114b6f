/*
 * Reads a replay file, runs its race again through ReplayRun and prints the same kind of report as
 * the race command. A file that cannot be read and one that ReplayRun refuses both end with 3,
 * apart from the 2 for bad arguments.
 */
#include "apps/sim/replay_command.h"

#include <chrono>
#include <ostream>

#include "apps/sim/args.h"
#include "apps/sim/race_report.h"
#include "race/dot_truck_controller.h"
#include "race/finish_race.h"
#include "scenes/race_kit.h"
#include "scenes/replay_run.h"

namespace torvex::sim {

int ReplayCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    Args args(words);
    const bool json = args.TakeFlag("--json");
    auto fail = [&err](const std::string& why, int status) {
        err << "torvex-sim replay: " << why << "\n";
        return status;
    };
    if (!args.error().empty()) return fail(args.error(), 2);
    // Exactly one word may be left, and it must not look like an option. With several left the
    // message names the last one.
    if (args.rest().size() != 1 || args.rest().front().starts_with("--"))
        return fail(args.rest().empty() ? "which replay? (a file)" : "unexpected '" + args.rest().back() + "'", 2);
    Result<Replay> read = ReadReplay(args.rest().front());
    if (!read) return fail(read.error(), 3);
    const Replay& replay = *read;

    const auto wallStart = std::chrono::steady_clock::now();
    Result<std::unique_ptr<ReplayRun>> opened = ReplayRun::Open(replay, {.log = true, .prepare = {}});
    if (!opened) return fail(opened.error(), 3);
    ReplayRun& run = **opened;
    run.RunToEnd();
    const RaceParts& race = run.race();
    // The finish screen counts only in a ranked race; finish may be null, so it is tested before
    // shown().
    const bool finished = race.setup.ranked() && race.finish && race.finish->shown();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    const nlohmann::json j = RaceReport(run.runtime(), race, run.store(), finished, wall);
    if (json) out << j.dump() << "\n";
    else out << RaceSummary(j, race.player->bestLapText()) << "\n";
    return 0;
}

}  // namespace torvex::sim
