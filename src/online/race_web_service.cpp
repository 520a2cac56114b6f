#include "online/race_web_service.h"

#include "platform/settings/settings.h"

namespace torvex {
namespace {
RaceWebService* gInstalled = nullptr;
}

std::string RaceWebService::Url(const char* relative) const { return settings_->RacewebUrl() + relative; }

HttpHeaders RaceWebService::AuthHeaders() const { return {{"Authorization", settings_->ApiKey()}}; }

std::shared_ptr<HttpRequest> RaceWebService::PostLapReport(const LapReport& report) {
    Form form = {
        {"challenge_id", report.challenge_id},
        {"track", report.track},
        {"username", report.username},
        {"user_number", report.user_number},
        {"time", std::to_string(report.timeMs)},
    };
    return http_->Post(Url("api/challenge"), form, AuthHeaders());
}

RaceWebService* RaceWeb() { return gInstalled; }

ScopedRaceWebService::ScopedRaceWebService(RaceWebService& service) : previous_(gInstalled) {
    gInstalled = &service;
}
ScopedRaceWebService::~ScopedRaceWebService() { gInstalled = previous_; }

}  // namespace torvex
