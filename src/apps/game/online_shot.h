#pragma once
// What a screenshot of a multiplayer game needs beyond a plain one: the other processes of the
// game run in real time, so its frames are paced at the game's 60 Hz; a join is made the way a
// player makes it, by typing the address into the lobby; and the picture's process stays in
// the game a little after its picture, so that the others' pictures still have its car.

#include <string>

#include "platform/engine/result.h"

namespace torvex {
class Runtime;
}

namespace torvex::game {

/// In the lobby ("TestOnline", loaded): types `address` into its address field and presses
/// its join.
Status JoinByTyping(Runtime& runtime, const std::string& address);

/// Runs `frames` frames at 60 a second of real time. Once this player's car is in the scene,
/// holds its throttle for `driveSeconds`, then its brake.
void RunPaced(Runtime& runtime, long frames, double driveSeconds);

/// (s) a picture's process stays in the game after its picture.
inline constexpr double kStayAfterPictureS = 4.0;

}  // namespace torvex::game
