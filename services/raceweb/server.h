#pragma once
// The race web service on libmicrohttpd: a pool of polling threads (a slow client holds a
// connection, never a thread), behind a front door that takes each connection's first request
// head within a deadline and refuses smuggling (front_door.h), connection time-outs, limits on
// connections in all and per address, a memory bound per connection, request bodies collected
// up to 4 KiB (a replay's up to 1 MiB), a token bucket per caller address, and the replays'
// own queue (verifier.h).
//
//   MemoryStorage store;  // any Storage
//   Result<std::unique_ptr<Server>> server = Server::Start(store, {}, clock, log);
//   if (!server) return Fail(server.error());
//   std::string base = "http://" + (*server)->address() + "/";  // port 0 picked a free one

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/result.h"
#include "raceweb/rate_limiter.h"
#include "raceweb/service.h"
#include "raceweb/storage.h"

namespace torvex::raceweb {

struct ServerOptions {
    std::string address = "127.0.0.1";  ///< dotted IPv4 to listen on
    uint16_t port = 8080;               ///< 0 picks a free port
    unsigned threads = 4;
    unsigned connectionTimeoutS = 15;     ///< (s) idle time before a connection is dropped
    double headDeadlineS = 10;            ///< (s) for a connection's first request head to come in whole
    unsigned perIpConnections = 32;
    unsigned maxConnections = 1024;       ///< shared out over the threads
    std::size_t connectionMemoryBytes = 32 * 1024;  ///< (bytes) per connection, headers included
    RateLimit rateLimit;
    double cacheS = 1;  ///< (s) how long the current challenge, valid keys and the results are kept (store_cache.h)
    ServiceInfo info;
    VerifyLimits verify;        ///< the replays' queue, rate and worker threads
    bool verifiedOnly = false;  ///< the record and the results count only verified laps
    /// How a replay is checked; none is the game's own re-simulation (lap_check.h).
    Verifier::Check check;
};

class Server {
public:
    using Clock = Service::Clock;
    using LogSink = Service::LogSink;

    /// Listens and serves until destroyed. `storage` must outlive the server. `clock` gives the
    /// time for expiry and rate limits; `log` takes one line per request (method, path, status,
    /// caller) and failures, from the server's threads.
    static Result<std::unique_ptr<Server>> Start(Storage& storage, const ServerOptions& options, Clock clock,
                                                 LogSink log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t port() const { return port_; }
    /// "ADDR:PORT" as listened on.
    std::string address() const;

    /// The per-address rate from the next request on, as a settings reload asks.
    void SetRateLimit(const RateLimit& limit) { limiter_.SetLimit(limit); }

    /// The replays' queue and checks.
    Verifier& verifier() { return *verifier_; }

    /// The current time in seconds, for a default clock.
    static UnixSeconds SystemClock();

private:
    struct Daemon;
    struct Exchange;
    Server(Storage& storage, const ServerOptions& options, Clock clock, LogSink log);

    friend struct ServerCallbacks;

    ServerOptions options_;
    Clock clock_;
    LogSink log_;
    Service service_;
    RateLimiter limiter_;
    std::unique_ptr<Verifier> verifier_;  // after the service it tells of verified laps: goes first
    std::unique_ptr<Daemon> daemon_;
    uint16_t port_ = 0;
};

}  // namespace torvex::raceweb
