/*
 * Sets up canned replies for the race service's paths and builds settings that lead the game's
 * client to them.
 */
#include "support/fake_race_web.h"

#include <map>
#include <optional>

namespace torvex::test {

FakeRaceWeb::FakeRaceWeb() {
    server_.SetReply("/api/challenge/data", Reply::With(200, kChallengeReply));
    server_.SetReply("/api/servers", Reply::With(200, kServersReply));
    server_.SetReply("/api/server", Reply::With(200, R"({"ok":true})"));
    server_.SetReply("/api/challenge", Reply::With(200, R"({"ok":true})"));
}

Settings FakeRaceWeb::MakeSettings() const {
    std::map<std::string, std::string> env = {{"TORVEX_RACEWEB_URL", BaseUrl()}, {"TORVEX_API_KEY", kFakeApiKey}};
    // The lookup holds its own copy of the map and answers just these two names; others read as
    // unset.
    return Settings::Load("/nonexistent/settings.conf", [env](const std::string& name) {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
}

std::string FakeRaceWeb::SettingsFileText() const {
    return "raceweb_url = " + BaseUrl() + "\napi_key = " + kFakeApiKey + "\n";
}

std::vector<RecordedRequest> FakeRaceWeb::RequestsTo(std::string_view path) const {
    std::vector<RecordedRequest> out;
    // requests() returns a copy, so moving entries out of it leaves the server's record whole. The
    // path must match exactly, without a query string.
    for (auto& r : server_.requests())
        if (r.path == path) out.push_back(std::move(r));
    return out;
}

FakeRaceWebClient::FakeRaceWebClient(Runtime& rt, const FakeRaceWeb& service) : settings(service.MakeSettings()) {
    http.PollEachFrame(rt);
}

}  // namespace torvex::test
