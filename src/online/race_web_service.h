#pragma once
// The race web service client: requests to the service's base URL (a setting ending in "/"),
// each carrying the API key in the "Authorization" header, each ended by the HttpClient's
// time-out and advanced once per frame, so none ever holds up the game.
//
//   auto request = RaceWeb()->GetChallengeData();
//   co_await *request;                                   // inside a Routine
//   if (auto challenge = ParseChallengeData(request->body())) Show(*challenge);
//
// The app makes one and installs it with ScopedRaceWebService; components reach it through
// RaceWeb(). With none installed, requests are not sent: each gives one log line and no
// request.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/routine.h"
#include "platform/http/http_client.h"

namespace torvex {

class Settings;

/// One completed challenge lap.
struct LapReport {
    std::string challenge_id;
    std::string track;
    std::string username;
    std::string user_number;
    long long timeMs = 0;  ///< (ms) the lap, truncated
};

/// The current challenge as the service gives it; every field is text.
struct ChallengeData {
    std::string challenge_id;  ///< the challenge's name
    std::string track;         ///< a challenge track identifier
    std::string time;          ///< (ms) the best lap so far, decimal text
    std::string username;      ///< who drove it
    std::string user_number;
};

/// One public multiplayer server of the service's list.
struct ServerList {
    std::string name;
    std::string owner;
    std::string track;
    std::string ip;
};

/// What a host registers of its game.
struct ServerRegistration {
    std::string ip;  ///< the host's public IPv4 address
    std::string name;
    std::string owner;
    std::string track;
};

/// A current challenge reply read into its record: nothing, with one log line saying why, when
/// the body is not one JSON object holding all five fields as text.
std::optional<ChallengeData> ParseChallengeData(std::string_view body);
/// A server list reply: the records of its `items` array, in order; a record that is not as the
/// service sends it is left out with a line in the log, and the others kept. Nothing, with one
/// line, when the body is not an object with an array under "items".
std::optional<std::vector<ServerList>> ParseServerList(std::string_view body);

class RaceWebService {
public:
    /// Both must outlive the service.
    RaceWebService(HttpClient& http, const Settings& settings) : http_(&http), settings_(&settings) {}
    /// Logs each lap report still unanswered (or cancelled by the client's end): closing the
    /// game loses it, and the player should be able to see which laps never arrived.
    ~RaceWebService();
    RaceWebService(const RaceWebService&) = delete;
    RaceWebService& operator=(const RaceWebService&) = delete;

    /// GET "api/challenge/data": the current challenge (ParseChallengeData).
    std::shared_ptr<HttpRequest> GetChallengeData();
    /// POST "api/challenge" with the form challenge_id, track, username, user_number, time.
    std::shared_ptr<HttpRequest> PostLapReport(const LapReport& report);
    /// POST "api/challenge/replay" with the lap report's form and the replay of the run up to
    /// that lap (`replay`, a replay file's bytes) in base64 under "replay": the service checks
    /// the lap by it. Beside the lap report, which stays as it is; the reply (the verdict's
    /// path, or a refusal) is only for the log.
    std::shared_ptr<HttpRequest> PostLapReplay(const LapReport& report, std::string_view replay);
    /// GET "api/challenge/record/replay": the challenge record's verified replay, the file's
    /// bytes; 404 when the record has none.
    std::shared_ptr<HttpRequest> GetRecordReplay();
    /// GET "api/servers": the public server list (ParseServerList).
    std::shared_ptr<HttpRequest> GetServers();
    /// POST "api/server" with the form ip, name, owner, track. The reply is only for the log
    /// (LogReplyBody).
    std::shared_ptr<HttpRequest> PostServer(const ServerRegistration& server);
    /// The fixed test lap report (username "Test", user_number "1", track "Test", time "1235465",
    /// challenge_id "TEST1") to "api/challenge", sent without the key: a service that checks
    /// its callers refuses it, so it can never enter a real challenge.
    std::shared_ptr<HttpRequest> PostTestReport();

    HttpClient& http() { return *http_; }

private:
    std::string Url(const char* relative) const;
    HttpHeaders AuthHeaders() const;

    struct SentReport {
        std::shared_ptr<HttpRequest> request;
        std::string track;
        long long timeMs = 0;
    };

    HttpClient* http_;
    const Settings* settings_;
    std::vector<SentReport> sentReports_;  ///< those not yet answered, as of the last report
};

/// Waits for `request` and writes its reply body to the debug log (BodyForLog): a routine for a
/// component to start (StartRoutine). `what` begins the line.
Routine LogReplyBody(std::shared_ptr<HttpRequest> request, std::string what);
/// The longest piece of a reply body the log takes.
inline constexpr size_t kLoggedBodyBytes = 2000;
/// Outside text (a reply body, a value from one) as one log line: line feeds and other control
/// characters written as escapes (\n, \x1b), cut to kLoggedBodyBytes.
std::string BodyForLog(std::string_view body);

/// The installed service, or null.
RaceWebService* RaceWeb();

class ScopedRaceWebService {
public:
    explicit ScopedRaceWebService(RaceWebService& service) : ScopedRaceWebService(&service) {}
    /// Null: none installed (a race run again sends nothing).
    explicit ScopedRaceWebService(RaceWebService* service);
    ~ScopedRaceWebService();
    ScopedRaceWebService(const ScopedRaceWebService&) = delete;
    ScopedRaceWebService& operator=(const ScopedRaceWebService&) = delete;

private:
    RaceWebService* previous_;
};

}  // namespace torvex
