/*
 * Builds the race web client and the multiplayer session from the current settings, installs both,
 * and has the runtime poll them each frame.
 */
#include "apps/sim/online_services.h"

#include "platform/settings/settings.h"

namespace torvex::sim {

OnlineServices::OnlineServices(Runtime& runtime)
    : raceWeb_(http_, Settings::Current()),
      useRaceWeb_(raceWeb_),
      session_(net::NetConfig::OnPort(Settings::Current().MultiplayerPort())),
      useSession_(session_) {
    http_.PollEachFrame(runtime);
    net::PollSessionEachFrame(runtime);
}

}  // namespace torvex::sim
