#pragma once
// The service's routes and rules, on plain requests and replies: which paths exist, who may
// call them, what a report must hold and what is stored. The HTTP server (server.h) turns
// connections into these requests; tests may call Handle directly.

#include <functional>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "raceweb/form.h"
#include "raceweb/storage.h"
#include "raceweb/store_cache.h"
#include "raceweb/verifier.h"

namespace torvex::raceweb {

/// (bytes) the largest request body taken.
inline constexpr std::size_t kMaxBodyBytes = 4096;
/// (bytes) the largest body of a replay sent for a lap (its bytes in base64, in a form).
inline constexpr std::size_t kMaxReplayBodyBytes = 1024 * 1024;
/// (bytes) the largest request body the route at `path` takes.
std::size_t MaxBodyBytes(std::string_view path);
/// (s) a server entry lasts this long after its last registration.
inline constexpr UnixSeconds kServerLifetimeS = 600;

struct Request {
    std::string_view method;
    std::string_view path;  ///< without the query, with or without the leading '/'
    std::optional<std::string_view> authorization;  ///< the header's value, when sent
    std::string_view body;
    std::string_view caller;  ///< the socket's peer address: dotted IPv4, or IPv6 text
};

struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  ///< beyond Content-Type
};

/// A refusal with the one-line JSON error body.
Reply ErrorReply(int status, std::string_view why);

struct ServiceInfo {
    std::string version;
    std::string storageKind;  ///< "sqlite", "postgresql", ... as serverinfo tells it
};

class Service {
public:
    using Clock = std::function<UnixSeconds()>;
    using LogSink = std::function<void(std::string_view line)>;

    /// `storage` must outlive the service. `log` takes storage failures, never request data.
    /// With `cacheS` > 0 the current challenge and valid keys are read at most once per
    /// `cacheS` seconds (store_cache.h), and the results built once per `cacheS`. The record and
    /// the results count the laps `counted`.
    Service(Storage& storage, Clock clock, ServiceInfo info, LogSink log, double cacheS = 0,
            LapsCounted counted = LapsCounted::All);

    /// Where replays sent for laps go to be checked; none refuses them (503). Before the
    /// first request; `verifier` must outlive the service's requests.
    void UseVerifier(Verifier* verifier) { verifier_ = verifier; }
    /// A replay was verified here: the record and the results may have moved.
    void ForgetRecord() {
        cache_.ForgetChallenge();
        ++resultsGeneration_;
    }

    /// Safe to call from several threads at once.
    Reply Handle(const Request& request);
    /// The refusal of a request to `path` that needs no look at its body: a replay while the
    /// queue is full, answered before the body is read. Thread-safe.
    std::optional<Reply> RefuseUnread(std::string_view path);

private:
    struct Route;
    Reply ChallengeData(const Request& request);
    Reply ReportLap(const Request& request);
    Reply Servers(const Request& request);
    Reply RegisterServer(const Request& request);
    Reply Ip(const Request& request);
    Reply ServerInfo(const Request& request);
    Reply Results(const Request& request);
    Reply ResultsJson(const Request& request);
    Reply SubmitReplay(const Request& request);
    Reply ReplayVerdictOf(const Request& request, std::string_view id);
    Reply RecordReplay(const Request& request);
    /// The lap of a report's form, checked against the current challenge; or the refusal.
    std::variant<Lap, Reply> CheckedLap(const Form& form);
    /// 401 when the request carries no valid key; nothing when it does.
    std::optional<Reply> RefuseKey(const Request& request);
    Reply StorageFailed(std::string_view what, const std::string& why);

    /// A results reply kept for `cacheS`, or until this process stores a lap or a verdict:
    /// the page is read by anyone, as often as they like.
    struct KeptReply {
        std::mutex mutex;
        std::optional<Reply> reply;
        uint64_t generation = 0;
        std::chrono::steady_clock::time_point at;
    };
    Reply Kept(KeptReply& kept, Reply (Service::*make)(const Request&), const Request& request);
    Reply MakeResults(const Request& request);
    Reply MakeResultsJson(const Request& request);

    Storage& storage_;
    StoreCache cache_;
    Clock clock_;
    ServiceInfo info_;
    LogSink log_;
    LapsCounted counted_;
    std::chrono::duration<double> resultsTtl_;
    std::atomic<uint64_t> resultsGeneration_{1};
    KeptReply results_, resultsJson_;
    Verifier* verifier_ = nullptr;
};

}  // namespace torvex::raceweb
