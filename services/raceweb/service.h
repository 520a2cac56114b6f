#pragma once
// The service's routes and rules, on plain requests and replies: which paths exist, who may
// call them, what a report must hold and what is stored. The HTTP server (server.h) turns
// connections into these requests; tests may call Handle directly.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "raceweb/storage.h"
#include "raceweb/store_cache.h"

namespace torvex::raceweb {

/// (bytes) the largest request body taken.
inline constexpr std::size_t kMaxBodyBytes = 4096;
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
    /// `cacheS` seconds (store_cache.h).
    Service(Storage& storage, Clock clock, ServiceInfo info, LogSink log, double cacheS = 0);

    /// Safe to call from several threads at once.
    Reply Handle(const Request& request);

private:
    struct Route;
    Reply ChallengeData(const Request& request);
    Reply ReportLap(const Request& request);
    Reply Servers(const Request& request);
    Reply RegisterServer(const Request& request);
    Reply Ip(const Request& request);
    Reply ServerInfo(const Request& request);
    Reply Results(const Request& request);
    /// 401 when the request carries no valid key; nothing when it does.
    std::optional<Reply> RefuseKey(const Request& request);
    Reply StorageFailed(std::string_view what, const std::string& why);

    Storage& storage_;
    StoreCache cache_;
    Clock clock_;
    ServiceInfo info_;
    LogSink log_;
};

}  // namespace torvex::raceweb
