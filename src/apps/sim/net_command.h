#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace torvex::sim {

/// `torvex-sim net host [--port P] [--seconds S] [--driver bot|idle] [--drive-seconds D] [--json]`
/// `torvex-sim net join ADDRESS [--port P] [--seconds S] [--driver bot|idle] [--drive-seconds D] [--json]`:
/// a multiplayer game headless, in real time. The host serves the game and joins it as its own
/// player; each player has one networked car. The bot drives its car round a loop for D seconds
/// (all the run by default), idle keeps it still. The host stops the game after S seconds,
/// telling the clients; a client leaves after S seconds or when the game ends. At the end each
/// prints every car it sees (owner, position, speed) and the messages refused per peer. The
/// port defaults to the multiplayer_port setting. Returns 0 when it served or joined, 1 when
/// it could not, 2 for bad arguments.
int NetCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace torvex::sim
