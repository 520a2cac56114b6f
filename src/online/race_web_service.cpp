#include "online/race_web_service.h"

#include "platform/engine/base64.h"
#include "platform/engine/log.h"
#include "platform/http/json_object.h"
#include "platform/settings/settings.h"

namespace torvex {
namespace {
// Per thread: a race run again off the game's thread sends nothing.
thread_local RaceWebService* gInstalled = nullptr;

/// A lap report's fields, in the order the service has always had them.
Form LapForm(const LapReport& report) {
    return {
        {"challenge_id", report.challenge_id},
        {"track", report.track},
        {"username", report.username},
        {"user_number", report.user_number},
        {"time", std::to_string(report.timeMs)},
    };
}
}

std::optional<ChallengeData> ParseChallengeData(std::string_view body) {
    auto object = ParseJsonObject(body);
    if (!object) return std::nullopt;  // the reader said why
    ChallengeData data;
    if (!object->FillTexts({{"challenge_id", &data.challenge_id},
                            {"track", &data.track},
                            {"time", &data.time},
                            {"username", &data.username},
                            {"user_number", &data.user_number}})) {
        Log::Write("Challenge reply refused: it lacks a field of the challenge");
        return std::nullopt;
    }
    return data;
}

std::optional<std::vector<ServerList>> ParseServerList(std::string_view body) {
    auto object = ParseJsonObject(body);
    if (!object) return std::nullopt;
    auto items = object->Objects("items");
    if (!items) {
        Log::Write("Server list refused: no array of servers under \"items\"");
        return std::nullopt;
    }
    std::vector<ServerList> servers;
    for (size_t i = 0; i < items->size(); ++i) {
        ServerList s;
        // One broken record costs only itself: the others are still games to join.
        const std::optional<JsonObject>& item = (*items)[i];
        if (!item || !item->FillTexts({{"name", &s.name}, {"owner", &s.owner}, {"track", &s.track}, {"ip", &s.ip}})) {
            Log::Write("Server list: server " + std::to_string(i) + " left out: " +
                       (item ? "it lacks a field" : "it is not a record"));
            continue;
        }
        servers.push_back(std::move(s));
    }
    return servers;
}

// The two parts are joined as they are, so `relative` must not begin with a slash: the base
// already ends in one.
std::string RaceWebService::Url(const char* relative) const { return settings_->RacewebUrl() + relative; }

HttpHeaders RaceWebService::AuthHeaders() const { return {{"Authorization", settings_->ApiKey()}}; }

std::shared_ptr<HttpRequest> RaceWebService::GetChallengeData() {
    return http_->Get(Url("api/challenge/data"), AuthHeaders());
}

std::shared_ptr<HttpRequest> RaceWebService::PostLapReplay(const LapReport& report, std::string_view replay) {
    Form form = LapForm(report);
    form.emplace_back("replay", EncodeBase64(replay));
    return http_->Post(Url("api/challenge/replay"), form, AuthHeaders());
}

std::shared_ptr<HttpRequest> RaceWebService::GetRecordReplay() {
    return http_->Get(Url("api/challenge/record/replay"), AuthHeaders());
}

std::shared_ptr<HttpRequest> RaceWebService::PostLapReport(const LapReport& report) {
    Form form = LapForm(report);
    // Answered ones are let go here, so the list never outgrows the reports in flight.
    std::erase_if(sentReports_, [](const SentReport& sent) { return sent.request->ready(); });
    auto request = http_->Post(Url("api/challenge"), form, AuthHeaders());
    sentReports_.push_back({request, report.track, report.timeMs});
    return request;
}

RaceWebService::~RaceWebService() {
    // Three cases meet here: a report still open is logged, one ended with the exact error text
    // "cancelled" is logged too, and any other finished one is passed over.
    for (const SentReport& sent : sentReports_) {
        // A request that failed on its own has its line from the client already.
        if (sent.request->ready() && sent.request->error() != "cancelled") continue;
        Log::Write("Lap report dropped: the game closed before the service answered (" + BodyForLog(sent.track) +
                   ", " + std::to_string(sent.timeMs) + " ms)");
    }
}

std::shared_ptr<HttpRequest> RaceWebService::GetServers() { return http_->Get(Url("api/servers"), AuthHeaders()); }

std::shared_ptr<HttpRequest> RaceWebService::PostServer(const ServerRegistration& server) {
    Form form = {{"ip", server.ip}, {"name", server.name}, {"owner", server.owner}, {"track", server.track}};
    return http_->Post(Url("api/server"), form, AuthHeaders());
}

// Not added to sentReports_, so the destructor says nothing about a test report left unanswered.
std::shared_ptr<HttpRequest> RaceWebService::PostTestReport() {
    Form form = {{"username", "Test"},
                 {"user_number", "1"},
                 {"track", "Test"},
                 {"time", "1235465"},
                 {"challenge_id", "TEST1"}};
    return http_->Post(Url("api/challenge"), form);
}

// The limit counts bytes read, not written: an escape such as \x1b turns one byte into four, so
// the result can be longer than kLoggedBodyBytes.
std::string BodyForLog(std::string_view body) {
    // A reply is outside text: a line feed or a terminal escape in it must not forge log lines.
    std::string out;
    for (size_t i = 0; i < body.size() && i < kLoggedBodyBytes; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the `< 0x20` test.
        // The cast keeps them as they are, so UTF-8 letters are not escaped.
        const auto c = static_cast<unsigned char>(body[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            // The high half of the byte comes first: 0x1b gives 1, then 11, which is 'b'.
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (body.size() > kLoggedBodyBytes) out += "... (" + std::to_string(body.size()) + " bytes)";
    return out;
}

// Both parameters are taken by value because the routine outlives the call that starts it; a
// reference could dangle by the time the reply arrives.
Routine LogReplyBody(std::shared_ptr<HttpRequest> request, std::string what) {
    co_await *request;
    // A failure has its own line from the client; an answer's body is logged whatever its status.
    if (request->status() != 0) Log::Write(what + BodyForLog(request->body()));
}

RaceWebService* RaceWeb() { return gInstalled; }

ScopedRaceWebService::ScopedRaceWebService(RaceWebService* service) : previous_(gInstalled) { gInstalled = service; }
ScopedRaceWebService::~ScopedRaceWebService() { gInstalled = previous_; }

}  // namespace torvex
