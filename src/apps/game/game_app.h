#pragma once
// The game window's two ways to run: played in a window, or one picture rendered without a
// display (`--screenshot`).

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/render_quality.h"

namespace torvex {
class Runtime;
}

namespace torvex::game {

struct GameOptions {
    std::string scene = "Splash";             ///< where the game starts
    std::optional<std::string> screenshot;    ///< PNG path: render offscreen and exit
    long frames = 30;                         ///< frames run before the picture is taken
    int camera = 0;                           ///< 1..4: the car's camera rig for this run; 0 keeps the stored choice
    int width = 1280, height = 720;           ///< (px)
    bool fullscreen = false;
    /// Draws at this preset for this run; none: the stored choice in the window, high for a
    /// screenshot. Never stored.
    std::optional<QualityPreset> quality;
    bool hudFps = false;  ///< the frame-time overlay from the start (`--hud fps`; F3 toggles it)
    bool bot = false;  ///< the driving bot drives the player's car in every race (a demo, pictures mid-race)
    std::optional<std::string> join;  ///< a screenshot joins the game at this address from the lobby
    double driveSeconds = 0;          ///< (s) a screenshot's online car holds its throttle, then brakes
    /// The random source's seed; none: from the clock in the window, 1 for a screenshot.
    std::optional<uint64_t> seed;
    /// The folder the game keeps its replays in (the last race, each circuit's best time-trial
    /// lap); none keeps none. The window's is the data folder's "replays".
    std::optional<std::string> replays;
};

inline constexpr int kExitBadArguments = 2;
inline constexpr int kExitNoDisplay = 3;

/// Reads the command line; returns 0, or kExitBadArguments after saying why on `err`.
int ParseGameArgs(const std::vector<std::string>& words, GameOptions& options, std::ostream& err);

/// Plays in a window until it is closed. Without a display says so and returns kExitNoDisplay.
int RunWindow(const GameOptions& options, std::ostream& out, std::ostream& err);

/// Renders `options.frames` frames of the scene offscreen and writes the last as a PNG.
/// The preferences live in memory only (a single race of three laps): the player's own store
/// is never read or written.
int RunScreenshot(const GameOptions& options, std::ostream& out, std::ostream& err);

/// What the command line adds to every scene `runtime` loads from now on: the bot in the
/// player's seat, the camera chosen for this run.
void AddRunChoices(Runtime& runtime, const GameOptions& options);

/// The window's random seed: the one asked for, else the clock's, so that every launch draws a
/// new race (the opponents' liveries, their patience when stuck).
uint64_t WindowSeed(const GameOptions& options);

}  // namespace torvex::game
