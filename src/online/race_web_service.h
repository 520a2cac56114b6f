#pragma once
// The race web service client: requests to the service's base URL (a setting ending in "/"),
// each carrying the API key in the "Authorization" header.
//
// The app makes one and installs it with ScopedRaceWebService; components reach it through
// RaceWeb(). With none installed, requests are not sent: each gives one log line and no
// request.

#include <memory>
#include <string>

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

class RaceWebService {
public:
    /// Both must outlive the service.
    RaceWebService(HttpClient& http, const Settings& settings) : http_(&http), settings_(&settings) {}

    /// POST "api/challenge" with the form challenge_id, track, username, user_number, time.
    std::shared_ptr<HttpRequest> PostLapReport(const LapReport& report);

    HttpClient& http() { return *http_; }

private:
    std::string Url(const char* relative) const;
    HttpHeaders AuthHeaders() const;

    HttpClient* http_;
    const Settings* settings_;
};

/// The installed service, or null.
RaceWebService* RaceWeb();

class ScopedRaceWebService {
public:
    explicit ScopedRaceWebService(RaceWebService& service);
    ~ScopedRaceWebService();
    ScopedRaceWebService(const ScopedRaceWebService&) = delete;
    ScopedRaceWebService& operator=(const ScopedRaceWebService&) = delete;

private:
    RaceWebService* previous_;
};

}  // namespace torvex
