/*
 * Answers the race service's requests: Handle finds the route, checks the API key where one is
 * needed and calls the handler, which returns a complete Reply. The current challenge and key
 * checks are mostly read through `cache_`, while laps, servers and verdicts go to `storage_`
 * directly. A stored lap raises `resultsGeneration_`, which outdates the results replies held by
 * Kept, and a new record also drops the cached challenge. Replays are handed to the Verifier given
 * by UseVerifier; the client gets an id at once and asks for the verdict later.
 */
#include "raceweb/service.h"

#include <array>

#include "platform/engine/base64.h"
#include "raceweb/api_keys.h"
#include "raceweb/form.h"
#include "raceweb/ipv4.h"
#include "raceweb/json_writer.h"
#include "raceweb/lap_lengths.h"
#include "raceweb/results_page.h"
#include "raceweb/submissions.h"

namespace torvex::raceweb {
namespace {

// How many laps and past challenges are asked of the store for a results reply, which bounds its
// size and cost.
constexpr int kResultsLaps = 50;
constexpr int kResultsPast = 20;

// Without the final slash this is the exact path for sending a replay; with it, the prefix for
// asking about one. The two cannot be mistaken for each other in Handle.
constexpr std::string_view kReplayRoute = "api/challenge/replay";
constexpr std::string_view kVerdictRoute = "api/challenge/replay/";  // and the replay's id

// Drops one slash at most: "/ip" gives "ip", while "//ip" gives "/ip", which matches no route. The
// result is a view into the caller's text. Body limits and the unread refusal use it too, so they
// judge the same path that Handle routes.
std::string_view RoutePath(std::string_view path) {
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    return path;
}

Reply JsonReply(int status, std::string body) { return {status, "application/json", body + "\n", {}}; }

}  // namespace

// Outside the unnamed namespace because the HTTP layer builds its own refusals with it.
Reply ErrorReply(int status, std::string_view why) { return {status, "application/json", JsonError(why), {}}; }

namespace {

// Shared by RefuseUnread and SubmitReplay, so a client sees the same reply whether the queue was
// full before its body was read or filled up meanwhile.
Reply QueueFull() {
    Reply reply = ErrorReply(503, "too many replays waiting to be checked, try again later");
    reply.headers.emplace_back("Retry-After", "30");
    return reply;
}

}  // namespace

// Exact match: asking for a verdict, or any other path, gets the small limit.
std::size_t MaxBodyBytes(std::string_view path) { return RoutePath(path) == kReplayRoute ? kMaxReplayBodyBytes : kMaxBodyBytes; }

// One row of Handle's table. A row with method "GET" also admits HEAD.
struct Service::Route {
    std::string_view path;
    std::string_view method;
    bool needsKey;
    Reply (Service::*handler)(const Request&);
};

// `cacheS` sets both the store cache's lifetime and that of the kept results. `counted` goes to
// the cache as well as to the results queries, so the record and the lists follow the same rule.
Service::Service(Storage& storage, Clock clock, ServiceInfo info, LogSink log, double cacheS, LapsCounted counted)
    : storage_(storage),
      cache_(cacheS, counted),
      clock_(std::move(clock)),
      info_(std::move(info)),
      log_(std::move(log)),
      counted_(counted),
      resultsTtl_(cacheS) {}

Reply Service::Handle(const Request& request) {
    // The game sends its key on every call; the IP echo, the service's card and the results
    // page (opened in a browser) are open to all.
    static constexpr std::array<Route, 10> kRoutes = {{
        {"api/challenge/data", "GET", true, &Service::ChallengeData},
        {"api/challenge", "POST", true, &Service::ReportLap},
        {kReplayRoute, "POST", true, &Service::SubmitReplay},
        {"api/challenge/record/replay", "GET", true, &Service::RecordReplay},
        {"api/challenge/results", "GET", false, &Service::ResultsJson},
        {"api/servers", "GET", true, &Service::Servers},
        {"api/server", "POST", true, &Service::RegisterServer},
        {"ip", "GET", false, &Service::Ip},
        {"serverinfo", "GET", false, &Service::ServerInfo},
        {"results", "GET", false, &Service::Results},
    }};
    std::string_view path = RoutePath(request.path);
    // Tested before the table because the path has a variable end: "api/challenge/replay/7" passes
    // "7" on as the id.
    if (path.starts_with(kVerdictRoute)) {
        if (request.method != "GET") {
            Reply reply = ErrorReply(405, "method not allowed");
            reply.headers.emplace_back("Allow", "GET");
            return reply;
        }
        // The key is checked after the method, here and in the table, so a wrong method is refused
        // without a key lookup.
        if (std::optional<Reply> refusal = RefuseKey(request)) return *refusal;
        return ReplayVerdictOf(request, path.substr(kVerdictRoute.size()));
    }
    for (const Route& route : kRoutes) {
        // Each path stands in the table once, so the first match decides and a wrong method is a
        // 405, not a 404.
        if (route.path != path) continue;
        // A server that answers GET answers HEAD alike; the HTTP layer leaves the body out.
        const bool get = route.method == "GET";
        if (route.method != request.method && !(get && request.method == "HEAD")) {
            Reply reply = ErrorReply(405, "method not allowed");
            reply.headers.emplace_back("Allow", get ? "GET, HEAD" : std::string(route.method));
            return reply;
        }
        if (route.needsKey)
            if (std::optional<Reply> refusal = RefuseKey(request)) return *refusal;
        return (this->*route.handler)(request);
    }
    return ErrorReply(404, "no such path");
}

// An empty result means the request may go on. A store failure gives 503 rather than 401, so a
// client does not take an outage for a bad key.
std::optional<Reply> Service::RefuseKey(const Request& request) {
    if (!request.authorization || request.authorization->empty()) return ErrorReply(401, "missing API key");
    // The lookup takes the key's hash; the key itself is not handed to the cache or the store.
    Result<bool> valid = cache_.KeyValid(storage_, HashApiKey(*request.authorization));
    if (!valid) return StorageFailed("key check", valid.error());
    if (!*valid) return ErrorReply(401, "unknown or revoked API key");
    return std::nullopt;
}

// The details go to the log, and the client learns just that storage is unavailable.
Reply Service::StorageFailed(std::string_view what, const std::string& why) {
    log_("storage failure in " + std::string(what) + ": " + why);
    return ErrorReply(503, "storage unavailable, try again later");
}

Reply Service::ChallengeData(const Request&) {
    Result<StoreCache::Current> current = cache_.CurrentChallenge(storage_);
    if (!current) return StorageFailed("challenge", current.error());
    if (!current->challenge) return ErrorReply(404, "no challenge is set");
    // Without a record the fields are still sent, with time "0" and empty names. The time is JSON
    // text, not a number.
    const std::optional<Lap>& lap = current->best;
    std::string body = JsonObject({
        {"challenge_id", JsonText(current->challenge->id)},
        {"track", JsonText(current->challenge->track)},
        {"time", JsonText(lap ? std::to_string(lap->timeMs) : "0")},
        {"username", JsonText(lap ? lap->username : "")},
        {"user_number", JsonText(lap ? lap->userNumber : "")},
    });
    return {200, "application/json", body + "\n", {}};
}

// Shared by ReportLap and SubmitReplay, so a plain report and a replay meet the same conditions.
// Malformed or impossible laps give 400, a lap that does not fit the current challenge gives 409,
// and a store failure gives 503.
std::variant<Lap, Reply> Service::CheckedLap(const Form& form) {
    Result<Lap> lap = ReadLap(form, clock_());
    if (!lap) return ErrorReply(400, lap.error());
    Result<StoreCache::Current> current = cache_.CurrentChallenge(storage_);
    if (!current) return StorageFailed("challenge", current.error());
    if (!current->challenge) return ErrorReply(409, "no challenge is set");
    if (lap->challengeId != current->challenge->id) return ErrorReply(409, "not the current challenge");
    if (lap->track != current->challenge->track) return ErrorReply(409, "not the current challenge's track");
    // The floor depends on the track. A time equal to it passes: with a floor of 60000 ms, 60000
    // is accepted and 59999 refused.
    std::optional<int64_t> minMs = MinLapMs(lap->track);
    if (!minMs) return ErrorReply(409, "the challenge's track has no circuit");
    if (lap->timeMs < *minMs) return ErrorReply(400, "lap time faster than the circuit allows");
    return std::move(*lap);
}

Reply Service::ReportLap(const Request& request) {
    Result<Form> form = ParseForm(request.body);
    if (!form) return ErrorReply(400, form.error());
    std::variant<Lap, Reply> checked = CheckedLap(*form);
    if (Reply* refusal = std::get_if<Reply>(&checked)) return std::move(*refusal);
    const Lap* lap = &std::get<Lap>(checked);
    Result<bool> record = storage_.ReportLap(*lap);
    if (!record) {
        // The store refuses a lap whose challenge was replaced after the check above (or since
        // the cache read it): that is the client's late report, not a failure.
        cache_.ForgetChallenge();
        // Asked of the store, since the cache may be what was out of date. If the challenge still
        // matches the lap, or this read fails too, the first error stands and the reply is 503.
        Result<std::optional<Challenge>> now = storage_.CurrentChallenge();
        if (now && (!*now || (*now)->id != lap->challengeId || (*now)->track != lap->track))
            return ErrorReply(409, "not the current challenge");
        return StorageFailed("lap report", record.error());
    }
    // The cached challenge carries its best lap, which a new record outdates. Other laps leave it
    // valid.
    if (*record) cache_.ForgetChallenge();
    // Raised for laps that are no record too, since the results list more than the best one.
    // Otherwise such a lap would stay hidden until the kept reply expired.
    ++resultsGeneration_;
    // Where only verified laps count, a lap becomes the record when its replay is verified.
    const bool isRecord = *record && counted_ == LapsCounted::All;
    return {200, "application/json", JsonObject({{"stored", "true"}, {"record", isRecord ? "true" : "false"}}) + "\n", {}};
}

// Lets the HTTP layer turn a replay away before its large body is read. The queue may still fill
// while the body arrives, so Submit decides again.
std::optional<Reply> Service::RefuseUnread(std::string_view path) {
    if (RoutePath(path) != kReplayRoute || !verifier_ || !verifier_->Full()) return std::nullopt;
    return QueueFull();
}

Reply Service::SubmitReplay(const Request& request) {
    if (!verifier_) return ErrorReply(503, "replays are not checked here");
    Result<Form> form = ParseForm(request.body);
    if (!form) return ErrorReply(400, form.error());
    std::variant<Lap, Reply> checked = CheckedLap(*form);
    if (Reply* refusal = std::get_if<Reply>(&checked)) return std::move(*refusal);
    // The replay is looked up and decoded after the lap has passed, so a refused lap costs no
    // base64 work.
    const std::string* text = form->Find("replay");
    if (!text) return ErrorReply(400, "missing field replay");
    std::optional<std::string> replay = DecodeBase64(*text);
    if (!replay) return ErrorReply(400, "field replay is not base64");
    if (replay->empty()) return ErrorReply(400, "field replay is empty");
    // The replay's bytes are moved into the queue and must not be used here afterwards. The
    // caller's address goes along for the per-address limit behind TooOften.
    Verifier::Admitted in = verifier_->Submit(request.caller, std::get<Lap>(checked), std::move(*replay));
    switch (in.admission) {
        case Verifier::Admission::Queued: break;
        case Verifier::Admission::QueueFull: return QueueFull();
        case Verifier::Admission::TooOften: {
            Reply reply = ErrorReply(429, "too many replays from this address");
            reply.headers.emplace_back("Retry-After", "10");
            return reply;
        }
        case Verifier::Admission::StoreFailed: return StorageFailed("replay", in.error);
    }
    const std::string id = std::to_string(in.id);
    // 202 because the check is still to come. `verdict` is the path to ask, such as
    // "api/challenge/replay/7" for id 7, without a leading slash.
    return JsonReply(202, JsonObject({{"id", JsonText(id)}, {"state", JsonText("queued")},
                                      {"verdict", JsonText(std::string(kVerdictRoute) + id)}}));
}

Reply Service::ReplayVerdictOf(const Request&, std::string_view idText) {
    int64_t id = 0;
    // Eighteen digits fit in an int64_t, so the sum below cannot overflow. "42" runs 4, then 42.
    // Text that is no id gets the same 404 as an unknown one.
    if (idText.empty() || idText.size() > 18) return ErrorReply(404, "no such replay");
    for (char c : idText) {
        if (c < '0' || c > '9') return ErrorReply(404, "no such replay");
        id = id * 10 + (c - '0');
    }
    // Two layers: the outer one is empty when the store failed, the inner one when it has no such
    // replay.
    Result<std::optional<ReplayVerdict>> verdict = storage_.GetReplayVerdict(id);
    if (!verdict) return StorageFailed("replay verdict", verdict.error());
    if (!*verdict) return ErrorReply(404, "no such replay");
    const ReplayVerdict& v = **verdict;
    return JsonReply(200, JsonObject({{"id", JsonText(std::to_string(id))},
                                      {"state", JsonText(ReplayStateName(v.state))},
                                      {"reason", JsonText(v.reason)},
                                      {"challenge_id", JsonText(v.lap.challengeId)},
                                      {"track", JsonText(v.lap.track)},
                                      {"username", JsonText(v.lap.username)},
                                      {"user_number", JsonText(v.lap.userNumber)},
                                      {"time", JsonText(std::to_string(v.lap.timeMs))}}));
}

Reply Service::RecordReplay(const Request&) {
    Result<StoreCache::Current> current = cache_.CurrentChallenge(storage_);
    if (!current) return StorageFailed("challenge", current.error());
    if (!current->challenge) return ErrorReply(404, "no challenge is set");
    if (!current->best) return ErrorReply(404, "the challenge has no record yet");
    // The best lap may come from the cache, but its replay is read from the store each time. Where
    // unverified laps count, the record can lack a verified replay, which is the 404 below.
    Result<std::optional<std::string>> replay = storage_.VerifiedReplay(*current->best);
    if (!replay) return StorageFailed("record replay", replay.error());
    if (!*replay) return ErrorReply(404, "the record has no verified replay");
    Reply reply{200, "application/octet-stream", std::move(**replay), {}};
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"record.replay\"");
    return reply;
}

Reply Service::Servers(const Request&) {
    // Expiry is applied on reading: entries older than the lifetime are left out by the cutoff,
    // and nothing is deleted here.
    Result<std::vector<ServerEntry>> entries = storage_.ServersSince(clock_() - kServerLifetimeS);
    if (!entries) return StorageFailed("server list", entries.error());
    std::vector<std::string> items;
    items.reserve(entries->size());
    for (const ServerEntry& e : *entries)
        items.push_back(JsonObject({{"name", JsonText(e.name)}, {"owner", JsonText(e.owner)},
                                    {"track", JsonText(e.track)}, {"ip", JsonText(e.ip)}}));
    return {200, "application/json", JsonObject({{"items", JsonArray(items)}}) + "\n", {}};
}

Reply Service::RegisterServer(const Request& request) {
    Result<Form> form = ParseForm(request.body);
    if (!form) return ErrorReply(400, form.error());
    Result<ServerEntry> entry = ReadServer(*form, clock_());
    if (!entry) return ErrorReply(400, entry.error());
    // The address comes from the socket alone: forwarding headers are anyone's to write.
    std::optional<uint32_t> ip = ParseIpv4(entry->ip);
    // Text that is not IPv4 gets the same 403 as another's address. `ip` is tested first because
    // MayRegister needs its value.
    if (!ip || !MayRegister(request.caller, *ip)) return ErrorReply(403, "ip is not the caller's address");
    Status stored = storage_.RegisterServer(*entry);
    if (!stored) return StorageFailed("server registration", stored.error());
    // `expires_in_s` is a bare JSON number, unlike the lap times, which are sent as text.
    std::string body = JsonObject({{"registered", JsonText(entry->name)}, {"ip", JsonText(entry->ip)},
                                   {"expires_in_s", std::to_string(kServerLifetimeS)}});
    return {200, "application/json", body + "\n", {}};
}

// Echoes the same address that RegisterServer compares with, so a host can learn which one to
// register.
Reply Service::Ip(const Request& request) {
    return {200, "text/plain; charset=utf-8", std::string(request.caller) + "\n", {}};
}

Reply Service::ServerInfo(const Request&) {
    Result<StoreCache::Current> current = cache_.CurrentChallenge(storage_);
    if (!current) return StorageFailed("challenge", current.error());
    const std::optional<Challenge>& c = current->challenge;
    // With no challenge set the reply is still 200, with a JSON null in its place.
    std::string challenge = c ? JsonObject({{"challenge_id", JsonText(c->id)}, {"track", JsonText(c->track)}}) : "null";
    std::string body = JsonObject({{"name", JsonText("torvex-raceweb")}, {"version", JsonText(info_.version)},
                                   {"storage", JsonText(info_.storageKind)}, {"challenge", challenge}});
    return {200, "application/json", body + "\n", {}};
}

// Returns the kept reply while it is younger than the lifetime and no lap has been counted since,
// or else makes a new one with `make`. A lifetime of zero or less turns keeping off.
Reply Service::Kept(KeptReply& kept, Reply (Service::*make)(const Request&), const Request& request) {
    if (resultsTtl_.count() <= 0) return (this->*make)(request);
    const auto now = std::chrono::steady_clock::now();
    // Read before the reply is made. If a lap raises it from 7 to 8 meanwhile, the reply is kept
    // under 7 and the next request makes a fresh one; read afterwards, it would pass an old list
    // off as current.
    const uint64_t generation = resultsGeneration_;
    // Held while the reply is made, so requests arriving together wait for one set of store
    // queries instead of each running their own.
    std::lock_guard lock(kept.mutex);
    if (kept.reply && kept.generation == generation && now - kept.at < resultsTtl_) return *kept.reply;
    Reply reply = (this->*make)(request);
    // A failure is never kept: the next caller asks the store again.
    if (reply.status == 200) {
        kept.reply = reply;
        kept.generation = generation;
        kept.at = now;
    }
    return reply;
}

// The page and its JSON form have separate kept replies and locks, so making one does not hold up
// the other.
Reply Service::Results(const Request& request) { return Kept(results_, &Service::MakeResults, request); }
Reply Service::ResultsJson(const Request& request) { return Kept(resultsJson_, &Service::MakeResultsJson, request); }

Reply Service::MakeResults(const Request&) {
    // Read from the store, not from `cache_`, so a rebuilt page does not add the cache's age to
    // its own.
    Result<std::optional<Challenge>> current = storage_.CurrentChallenge();
    if (!current) return StorageFailed("challenge", current.error());
    std::vector<Lap> laps;
    // Without a current challenge the lap list stays empty, and the page is still made with the
    // past ones.
    if (*current) {
        Result<std::vector<Lap>> best = storage_.BestLaps((*current)->id, kResultsLaps, counted_);
        if (!best) return StorageFailed("best laps", best.error());
        laps = std::move(*best);
    }
    Result<std::vector<PastChallenge>> past = storage_.PastChallenges(kResultsPast, counted_);
    if (!past) return StorageFailed("past challenges", past.error());
    return {200, "text/html; charset=utf-8", ResultsPage(*current, laps, *past, counted_), {}};
}

Reply Service::MakeResultsJson(const Request&) {
    Result<std::optional<Challenge>> current = storage_.CurrentChallenge();
    if (!current) return StorageFailed("challenge", current.error());
    std::vector<std::string> items;
    if (*current) {
        Result<std::vector<Lap>> best = storage_.BestLaps((*current)->id, kResultsLaps, counted_);
        if (!best) return StorageFailed("best laps", best.error());
        for (const Lap& lap : *best)
            items.push_back(JsonObject({{"username", JsonText(lap.username)},
                                        {"user_number", JsonText(lap.userNumber)},
                                        {"time", JsonText(std::to_string(lap.timeMs))},
                                        {"verified", lap.verified ? "true" : "false"}}));
    }
    const std::optional<Challenge>& c = *current;
    // Without a challenge the id and track are null and `laps` is empty, still with status 200, so
    // Kept may hold this reply too.
    return JsonReply(200, JsonObject({{"challenge_id", c ? JsonText(c->id) : "null"},
                                      {"track", c ? JsonText(c->track) : "null"},
                                      {"verified_only", counted_ == LapsCounted::Verified ? "true" : "false"},
                                      {"laps", JsonArray(items)}}));
}

}  // namespace torvex::raceweb
