// torvex-sim: the game without a window, for tests, benchmarks and tuning.

#include <iostream>
#include <string>
#include <vector>

#include "apps/sim/circuits_command.h"
#include "apps/sim/net_command.h"
#include "apps/sim/prefs_command.h"
#include "apps/sim/race_command.h"
#include "apps/sim/replay_command.h"
#include "apps/sim/scene_command.h"
#include "apps/sim/season_command.h"
#include "apps/sim/ui_command.h"
#include "platform/engine/log.h"

namespace {

// Printed for help and after an unknown command. The commands enforce the ranges written here
// themselves, as race does with TakeInt for 1..6 and 30..100, so a changed range has to be changed
// in both places.
constexpr const char* kUsage =
    "usage: torvex-sim scene NAME [--frames N] [--prefs FILE] [--seed N]\n"
    "       torvex-sim scene --list\n"
    "       torvex-sim race --circuit N|SCENE [--type 1..6] [--laps L] [--difficulty 1..3] [--prefs FILE]\n"
    "                       [--seed S] [--driver bot|idle] [--pace 30..100] [--max-seconds T] [--next-race]\n"
    "                       [--replay FILE] [--json]\n"
    "       torvex-sim replay FILE [--json]\n"
    "                       (the race of a replay run again; a refused replay is exit 3)\n"
    "       torvex-sim circuits [--json]\n"
    "       torvex-sim season [--prefs FILE] [--seed S] [--difficulty 1..3] [--rounds N] [--json]\n"
    "                       (the store's championship through the screens to its end, or N rounds of it)\n"
    "       torvex-sim ui [--prefs FILE] [--settings FILE] [--seed S] [--json] [--ads] STEP...\n"
    "                       (press:HANDLER type:FIELD=TEXT wait:SECONDS race expect:SCENE)\n"
    "       torvex-sim net host [--port P] [--seconds S] [--driver bot|idle] [--drive-seconds D] [--json]\n"
    "       torvex-sim net join ADDRESS [--port P] [--seconds S] [--driver bot|idle] [--drive-seconds D] [--json]\n"
    "                       (a multiplayer game in real time, one car per player; the port is the\n"
    "                       multiplayer_port setting unless given)\n"
    "       torvex-sim prefs dump [--json] [--prefs FILE]\n"
    "       torvex-sim prefs get KEY [--prefs FILE]\n"
    "       torvex-sim prefs set KEY int|float|string VALUE [--prefs FILE]\n"
    "       torvex-sim prefs delete KEY [--prefs FILE]\n"
    "scene, race, season and ui play on a store in memory unless --prefs names a file; prefs edits the player's own\n"
    "store unless --prefs names another. A named store that cannot be used is an error (exit 2).\n"
    "The race web service is the one the settings name (settings.conf, or ui's --settings FILE; then the\n"
    "environment: TORVEX_RACEWEB_URL, TORVEX_API_KEY).\n";

}  // namespace

// Picks the command by the first word and hands it the rest; what the command returns becomes the
// process's exit status.
int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // The empty test has to come first, because words[0] does not exist without words. Help is
    // recognised only as the first word: `race --help` goes to RaceCommand, which refuses the
    // leftover word with exit 2.
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        (words.empty() ? std::cerr : std::cout) << kUsage;
        // Help that was asked for is a success on standard output; a bare call is misuse, so its
        // text goes to standard error and the status is 2.
        return words.empty() ? 2 : 0;
    }
    // getenv gives null for an unset variable, and a std::string must not be built from null,
    // hence the test of v first. Only the exact text 1 turns the echo on, and it is set before the
    // command starts so that it covers the whole run.
    if (const char* v = std::getenv("TORVEX_LOG_STDERR"); v && std::string(v) == "1") torvex::Log::SetEcho(true);

    // Copied before the erase, which moves the next word into words[0]: `race --circuit 3` leaves
    // `--circuit 3` for RaceCommand.
    std::string command = words[0];
    words.erase(words.begin());
    if (command == "scene") return torvex::sim::SceneCommand(words, std::cout, std::cerr);
    if (command == "race") return torvex::sim::RaceCommand(words, std::cout, std::cerr);
    if (command == "replay") return torvex::sim::ReplayCommand(words, std::cout, std::cerr);
    if (command == "circuits") return torvex::sim::CircuitsCommand(words, std::cout, std::cerr);
    if (command == "prefs") return torvex::sim::PrefsCommand(words, std::cout, std::cerr);
    if (command == "season") return torvex::sim::SeasonCommand(words, std::cout, std::cerr);
    if (command == "net") return torvex::sim::NetCommand(words, std::cout, std::cerr);
    if (command == "ui") return torvex::sim::UiCommand(words, std::cout, std::cerr);
    std::cerr << "torvex-sim: unknown command '" << command << "'\n" << kUsage;
    return 2;
}
