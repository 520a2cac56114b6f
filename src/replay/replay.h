#pragma once
// A race kept to be run again: its set-up (seed and circuit file included), the driving
// options and coins it began with, and what the player's side of the race read in each game
// frame. The same build re-simulating it gets the same race, frame for frame.
//
// On disk (little-endian; the README's "Replays" says it field by field): "TORVEXRP", the
// format number, the game's version, the scene, the set-up, the start, the lap it was kept
// for, the frame times, the frame count, the frames as changes only, and a CRC-32 of
// everything before it. A file of
// another format or version, a damaged one or one that says what no race can be is refused
// with one line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/race_setup.h"
#include "platform/engine/math.h"
#include "platform/engine/result.h"

namespace torvex {

/// What the player's side of a race reads as a game frame starts: the driving axes and the
/// tilt as the virtual input gives them and the race's buttons, and what the race's screens
/// and buttons may have done to the race since the last frame (pause, DRS opened, resets, the
/// driving options changed).
struct InputFrame {
    float horizontal = 0;  ///< steering, -1..1
    int keySteer = 0;      ///< the keys' and pads' part of it: -1, 0 or +1
    float vertical = 0;    ///< throttle +1, reverse -1
    float jump = 0;        ///< brake
    Vector3 acceleration{0, 0, -1};  ///< (g) the device's tilt
    bool pause = false, drs = false, reset = false, camera = false;  ///< buttons held
    bool paused = false;   ///< the race is paused
    bool frozen = false;   ///< the frame runs with time stopped (paused, or the finish screen up)
    bool drsOpen = false;  ///< the car's DRS is open
    bool tilt = false;     ///< the car steers by tilt
    bool damage = false;   ///< the car takes damage
    int resets = 0;        ///< times the car has been put back on the racing line

    bool operator==(const InputFrame&) const = default;
};

struct Replay {
    static constexpr uint32_t kFormat = 2;
    /// The oldest format read: 1 had no keys' steering apart (all of it read as buttons').
    static constexpr uint32_t kOldestFormat = 1;
    /// Frames a replay may hold: a day of racing at 60 a second.
    static constexpr uint32_t kMaxFrames = 24 * 3600 * 60;

    std::string gameVersion;  ///< the game that recorded it
    std::string scene;        ///< the race's scene
    RaceSetup setup;          ///< seed and circuit file's hash included
    int coins = 0;            ///< the balance before the race: what its reward adds to
    int lap = 0;              ///< the lap it was kept for, whose end is its last frame; 0 a whole race
    float lapTime = 0;        ///< (s) that lap's time
    float frameTime = 1.0f / 60;       ///< (s) of a game frame
    float fixedDeltaTime = 1.0f / 60;  ///< (s) of a physics step
    std::vector<InputFrame> frames;    ///< one per game frame, from the scene's first

    bool operator==(const Replay&) const = default;
};

/// The version this build writes and reads: the project's.
std::string_view GameVersion();

std::string EncodeReplay(const Replay& replay);
/// The replay in `bytes`, or one line saying why they are none: not a replay, another format
/// or game version, damaged (the check fails), cut short, or holding what no race holds.
/// `mostFrames` refuses a longer race before its frames are unpacked (a few bytes of records
/// can stand for millions of held frames).
Result<Replay> DecodeReplay(std::string_view bytes, uint32_t mostFrames = Replay::kMaxFrames);

Status WriteReplay(const std::string& path, const Replay& replay);
Result<Replay> ReadReplay(const std::string& path);

}  // namespace torvex
