// torvex: the game in its window.

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "apps/game/game_app.h"
#include "platform/engine/log.h"

namespace {

// Printed to standard output for help and to standard error after bad arguments. The defaults
// quoted here are plain text, so a change to `GameOptions::frames` or to the screenshot's seed
// must be repeated by hand.
constexpr const char* kUsage =
    "usage: torvex [--scene NAME] [--size WxH] [--fullscreen] [--camera 1..4] [--bot] [--seed S] [--hud fps]\n"
    "              [--quality low|medium|high]\n"
    "       torvex --screenshot FILE.png [--scene NAME] [--frames N] [--camera 1..4] [--size WxH] [--bot] [--seed S]\n"
    "                [--join ADDRESS] [--drive-ms MS] [--quality low|medium|high]\n"
    "With no scene it starts at the splash screen. --screenshot renders offscreen (no display needed)\n"
    "after N frames (default 30) and writes the last one. --bot lets the driving bot drive every race.\n"
    "--quality draws at that preset for this run only (the stored choice stays; a screenshot is high).\n"
    "--hud fps shows the frame-time overlay (ms a frame, draw calls) from the start; F3 toggles it.\n"
    "--camera picks the race camera for this run only (the stored choice stays). --seed replays a race: the\n"
    "window otherwise draws a new one each launch (the seed is in the log), a screenshot uses seed 1.\n"
    "A screenshot of an online game runs in real time: --join types ADDRESS into the lobby and joins it,\n"
    "--drive-ms holds the online car's throttle that long, then its brake.\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // Help counts only as the first word; anywhere later it goes to ParseGameArgs like other
    // words.
    if (!words.empty() && (words[0] == "--help" || words[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    // Set before the arguments are read, so whatever is logged from then on is echoed. Only the
    // exact value "1" turns it on.
    if (const char* v = std::getenv("TORVEX_LOG_STDERR"); v && std::string(v) == "1") torvex::Log::SetEcho(true);
    torvex::game::GameOptions options;
    // The parser has already said why on standard error; the usage follows, and its status becomes
    // the exit code.
    if (int status = torvex::game::ParseGameArgs(words, options, std::cerr); status != 0) {
        std::cerr << kUsage;
        return status;
    }
    // A screenshot path alone picks the offscreen run.
    return options.screenshot ? torvex::game::RunScreenshot(options, std::cout, std::cerr)
                              : torvex::game::RunWindow(options, std::cout, std::cerr);
}
