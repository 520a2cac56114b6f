/*
 * Serves HTTP through libmicrohttpd, which here has no listening socket: a FrontDoor accepts the
 * connections and hands them to the library's threads. For one request those threads call Access
 * several times: the first call makes an Exchange and gives the early refusals, later ones gather
 * the body, and the last runs Service::Handle and queues the reply. Completed then frees the
 * Exchange. The callbacks hold the Server as a plain pointer, so its `daemon_` is declared after
 * the members they use and is torn down before them.
 */
#include "raceweb/server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>

#include "raceweb/front_door.h"
#include "raceweb/json_writer.h"
#include "raceweb/lap_check.h"
#include "raceweb/request_head.h"
#include "raceweb/text.h"

namespace torvex::raceweb {

struct Server::Daemon {
    MHD_Daemon* mhd = nullptr;
    std::unique_ptr<FrontDoor> door;  ///< hands connections to `mhd`: closed first
    ~Daemon() {
        // The door's callback holds the plain `mhd` pointer, so a connection handed over after the
        // stop would reach a freed daemon.
        door.reset();
        // Null when the library did not start. Stopping waits for the library's threads, so no
        // callback runs once this returns.
        if (mhd) MHD_stop_daemon(mhd);
    }
};

/// One request's state between the calls of the access handler.
struct Server::Exchange {
    // The rate limiter's key, also given to the log and to the service.
    std::string caller;
    std::size_t maxBody = kMaxBodyBytes;  ///< (bytes) the route's
    std::string body;
    // Set when the body passes `maxBody`; what follows is swallowed and the last call answers 413.
    bool tooLarge = false;
    // Set when a reply is attempted, so that later calls for this request do not queue a second
    // one.
    bool answered = false;
};

namespace {

std::string CallerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "unknown";
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        // An IPv4 client on an IPv6 socket is written in dotted form from the last four bytes, so
        // it has the same limiter key either way.
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr))
            inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        else
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    // The buffer starts zeroed, so another address family or a failed conversion leaves it empty.
    // Such callers share the key "unknown", and with it one rate limit.
    return text[0] ? text : "unknown";
}

/// The request's header fields as the library read them.
HeaderFields Fields(MHD_Connection* connection) {
    // The lambda captures nothing, as a C callback needs, and gets `fields` through `cls`.
    // Repeated headers stay separate entries, in the order the library gives them.
    HeaderFields fields;
    MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* name, const char* value) {
            static_cast<HeaderFields*>(cls)->emplace_back(name ? name : "", value ? value : "");
            return MHD_YES;
        },
        &fields);
    return fields;
}

/// The refusal of a body over `limit` bytes.
Reply TooLarge(std::size_t limit) {
    // Whole-number division: 4096 reads "4 KiB" and 1048576 reads "1 MiB".
    return ErrorReply(413, limit >= 1024 * 1024 ? "request body over " + std::to_string(limit / (1024 * 1024)) + " MiB"
                                                : "request body over " + std::to_string(limit / 1024) + " KiB");
}

/// Whether the Content-Length header announces more than `limit` bytes.
bool AnnouncesTooMuch(MHD_Connection* connection, std::size_t limit) {
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (!length) return false;
    std::size_t value = 0;
    for (const char* c = length; *c; ++c) {
        if (*c < '0' || *c > '9') return false;  // the library refuses a malformed length itself
        // Stopping at the first value over the limit also keeps the sum from overflowing, however
        // many digits come. With a limit of 4096, "5000" runs 5, 50, 500, 5000 and returns true at
        // the last digit.
        value = value * 10 + static_cast<std::size_t>(*c - '0');
        if (value > limit) return true;
    }
    return false;
}

}  // namespace

struct ServerCallbacks {
    static MHD_Result Answer(Server& server, MHD_Connection* connection, Server::Exchange& exchange,
                             const char* method, const char* url, const Reply& reply) {
        // Set before the response is built, so a failure below still counts as the one attempt.
        exchange.answered = true;
        server.log_(LogSafe(method, 16) + " " + LogSafe(url) + " " + std::to_string(reply.status) + " " +
                    exchange.caller);
        // The library sends after this returns, when `reply` may be gone, hence the copy.
        MHD_Response* response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
        if (!response) return MHD_NO;
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        for (const auto& [name, value] : reply.headers)
            MHD_add_response_header(response, name.c_str(), value.c_str());
        MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        // Drops this function's reference; a queued response is kept alive by the library until
        // sent.
        MHD_destroy_response(response);
        return queued;
    }

    // `*state` is null on a request's first call and holds its Exchange from then on. A call with
    // a zero `*uploadSize` after that means the body is complete.
    static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char*, const char* upload, size_t* uploadSize, void** state) {
        auto& server = *static_cast<Server*>(cls);
        auto* exchange = static_cast<Server::Exchange*>(*state);
        if (!exchange) {
            exchange = new (std::nothrow) Server::Exchange;
            if (!exchange) return MHD_NO;
            *state = exchange;
            // The Exchange is already in `*state`, so Completed frees it whichever way the calls
            // below end.
            exchange->caller = CallerAddress(connection);
            exchange->maxBody = MaxBodyBytes(url);
            // Refusals that need no body go out before it is read.
            if (!server.limiter_.Allow(exchange->caller, server.clock_())) {
                Reply reply = ErrorReply(429, "too many requests");
                reply.headers.emplace_back("Retry-After", "1");
                return Answer(server, connection, *exchange, method, url, reply);
            }
            // The front door judged the connection's first head; later ones on it come here.
            if (std::optional<HeadRefusal> bad = JudgeHeaderFields(Fields(connection), exchange->maxBody)) {
                Reply reply = ErrorReply(bad->status, bad->why);
                // Closing keeps bytes after a refused head from being read as a further request.
                reply.headers.emplace_back("Connection", "close");
                return Answer(server, connection, *exchange, method, url, reply);
            }
            // Catches an announced length; a chunked body has none and is counted as it arrives.
            if (AnnouncesTooMuch(connection, exchange->maxBody))
                return Answer(server, connection, *exchange, method, url, TooLarge(exchange->maxBody));
            if (std::optional<Reply> refusal = server.service_.RefuseUnread(url))
                return Answer(server, connection, *exchange, method, url, *refusal);
            // Returning without a reply asks the library to go on and deliver the body.
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            if (!exchange->answered && !exchange->tooLarge) {
                // A body of exactly `maxBody` bytes passes: with 4096, 4000 held and 96 more fit,
                // 97 more do not. The zeroed `*uploadSize` below tells the library the bytes were
                // taken, even when they were dropped.
                if (exchange->body.size() + *uploadSize > exchange->maxBody) {
                    exchange->tooLarge = true;
                    exchange->body.clear();
                } else {
                    exchange->body.append(upload, *uploadSize);
                }
            }
            *uploadSize = 0;
            return MHD_YES;
        }
        if (exchange->answered) return MHD_YES;
        if (exchange->tooLarge) return Answer(server, connection, *exchange, method, url, TooLarge(exchange->maxBody));
        const char* authorization = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
        Request request{method, url, std::nullopt, exchange->body, exchange->caller};
        if (authorization) request.authorization = authorization;
        Reply reply;
        // An exception must not unwind into the C library. Its text goes to the log, and the
        // client gets a general 503.
        try {
            reply = server.service_.Handle(request);
        } catch (const std::exception& e) {
            server.log_(std::string("request failed: ") + e.what());
            reply = ErrorReply(503, "service unavailable, try again later");
        }
        return Answer(server, connection, *exchange, method, url, reply);
    }

    // The library calls this when a request ends, whether finished or cut off, so the Exchange is
    // freed here and nowhere else.
    static void Completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
        delete static_cast<Server::Exchange*>(*state);
        *state = nullptr;
    }

    static void LibraryLog(void* cls, const char* format, va_list args) {
        char line[512];
        // Longer messages are cut to 511 characters and a terminator.
        std::vsnprintf(line, sizeof line, format, args);
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        static_cast<Server*>(cls)->log_("libmicrohttpd: " + LogSafe(text, 400));
    }
};

// Members are set in the order the class declares them, so `service_` takes the stored `clock_`
// and `log_`; the parameters have been moved from by then.
Server::Server(Storage& storage, const ServerOptions& options, Clock clock, LogSink log)
    : options_(options),
      clock_(std::move(clock)),
      log_(std::move(log)),
      service_(storage, clock_, options.info, log_, options.cacheS,
               options.verifiedOnly ? LapsCounted::Verified : LapsCounted::All),
      limiter_(options.rateLimit) {
    if (!options_.check) PrepareLapChecks();
    // The hook lets a finished check make the service drop its cached record. It captures `this`,
    // which stays valid because the Server is neither copied nor moved.
    verifier_ = std::make_unique<Verifier>(storage, options_.verify,
                                           options_.check ? options_.check : Verifier::Check(&CheckLapReplay), clock_,
                                           log_, [this] { service_.ForgetRecord(); });
    // The service gets a plain pointer; until it is set, replays are answered with 503.
    service_.UseVerifier(verifier_.get());
}

// Defined here because Daemon is an incomplete type in the header.
Server::~Server() = default;

UnixSeconds Server::SystemClock() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string Server::address() const { return options_.address + ":" + std::to_string(port_); }

Result<std::unique_ptr<Server>> Server::Start(Storage& storage, const ServerOptions& options, Clock clock,
                                              LogSink log) {
    if (options.threads == 0) return Fail("the server needs at least one thread");
    if (!clock) clock = &Server::SystemClock;
    std::unique_ptr<Server> server(new Server(storage, options, std::move(clock), std::move(log)));
    server->daemon_ = std::make_unique<Daemon>();
    // The port is 0 because connections come through MHD_add_connection; MHD_USE_ITC lets that
    // call wake the polling threads.
    server->daemon_->mhd = MHD_start_daemon(
        MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_ITC, 0, nullptr, nullptr, &ServerCallbacks::Access, server.get(),
        // The logger first, so that the library's messages about the options reach it too.
        MHD_OPTION_EXTERNAL_LOGGER, &ServerCallbacks::LibraryLog, server.get(),
        MHD_OPTION_THREAD_POOL_SIZE, options.threads,
        MHD_OPTION_CONNECTION_TIMEOUT, options.connectionTimeoutS,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, options.perIpConnections,
        MHD_OPTION_CONNECTION_LIMIT, options.maxConnections,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, options.connectionMemoryBytes,
        MHD_OPTION_NOTIFY_COMPLETED, &ServerCallbacks::Completed, nullptr,
        MHD_OPTION_END);
    if (!server->daemon_->mhd) return Fail("the HTTP library would not start");
    FrontDoorOptions door;
    door.headDeadlineS = options.headDeadlineS;
    door.maxWaiting = options.maxConnections;
    door.maxWaitingPerAddress = options.perIpConnections;
    // Half the connection's memory, 16 KiB of the default 32, so a head the door accepts leaves
    // the library room to work.
    door.maxHeadBytes = options.connectionMemoryBytes / 2;
    door.maxBodyBytes = kMaxReplayBodyBytes;  // the largest route's: each route's own is judged inside
    MHD_Daemon* mhd = server->daemon_->mhd;
    Result<std::unique_ptr<FrontDoor>> opened = FrontDoor::Open(
        options.address, options.port, door,
        // The library closes a connection it cannot take (over its limits).
        [mhd](int fd, const sockaddr* address, socklen_t length) { MHD_add_connection(mhd, fd, address, length); },
        server->log_);
    // Returning destroys `server`, whose Daemon stops the library already running.
    if (!opened) return Fail(opened.error());
    server->daemon_->door = std::move(*opened);
    server->port_ = server->daemon_->door->port();
    return server;
}

}  // namespace torvex::raceweb
