#pragma once
// What a headless run installs for its scenes' online side, as the game window does: the race
// web service's client on the settings' address and the process's multiplayer session, each
// advanced once a frame. Lives as long as the run's runtime.

#include "online/race_web_service.h"
#include "platform/http/http_client.h"
#include "platform/net/net_session.h"

namespace torvex {
class Runtime;
}

namespace torvex::sim {

class OnlineServices {
public:
    explicit OnlineServices(Runtime& runtime);
    OnlineServices(const OnlineServices&) = delete;
    OnlineServices& operator=(const OnlineServices&) = delete;

    HttpClient& http() { return http_; }

private:
    HttpClient http_;
    RaceWebService raceWeb_;
    ScopedRaceWebService useRaceWeb_;
    net::NetSession session_;
    net::ScopedNetSession useSession_;
};

}  // namespace torvex::sim
