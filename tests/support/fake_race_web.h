#pragma once
// A race web service for tests, on 127.0.0.1: a TestHttpServer that answers the service's
// operations with canned bodies and records every request (the Authorization header among
// them), and the game's client pointed at it.
//
//   test::FakeRaceWeb service;                       // the current challenge: kChallengeReply
//   test::FakeRaceWebClient client(rt, service);     // RaceWeb() is now this service's client
//   service.SetReply("/api/challenge/data", test::Reply::With(500, ""));
//   auto asked = service.RequestsTo("/api/challenge/data");

#include <string>
#include <string_view>
#include <vector>

#include "online/race_web_service.h"
#include "platform/settings/settings.h"
#include "support/test_http_server.h"

namespace torvex {
class Runtime;
}

namespace torvex::test {

inline constexpr const char* kFakeApiKey = "0b7e4c1d-93a2-4f6e-8d15-7c9a2b3e4f60";
/// The challenge it answers with unless told otherwise: Winter Cup on "MonacoGP", best lap
/// 65.5 s by "Ana", 4821.
inline constexpr const char* kChallengeReply =
    R"({"challenge_id":"Winter Cup","track":"MonacoGP","time":"65500","username":"Ana","user_number":"4821"})";
/// Its server list: two servers.
inline constexpr const char* kServersReply =
    R"({"items":[{"name":"Ana's room","owner":"unknow","track":"ARG","ip":"10.0.0.7"},)"
    R"({"name":"Bo","owner":"unknow","track":"ARG","ip":"192.168.1.20"}]})";

class FakeRaceWeb {
public:
    FakeRaceWeb();

    /// The answer for requests to `path` ("/api/challenge/data", "/api/servers", ...).
    void SetReply(const std::string& path, Reply reply) { server_.SetReply(path, std::move(reply)); }
    /// The base URL, ending in "/".
    std::string BaseUrl() const { return server_.Url("/"); }
    /// Settings naming this service and kFakeApiKey, as the environment would.
    Settings MakeSettings() const;
    /// The same as a settings file's text.
    std::string SettingsFileText() const;

    std::vector<RecordedRequest> RequestsTo(std::string_view path) const;
    TestHttpServer& server() { return server_; }

private:
    TestHttpServer server_;
};

/// The game's client of `service`, installed as RaceWeb() while it lives, its requests
/// advanced in every frame of `rt`.
class FakeRaceWebClient {
public:
    FakeRaceWebClient(Runtime& rt, const FakeRaceWeb& service);

    HttpClient http;
    Settings settings;
    RaceWebService client{http, settings};

private:
    ScopedRaceWebService use_{client};
};

}  // namespace torvex::test
