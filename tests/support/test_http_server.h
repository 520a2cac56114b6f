#pragma once
// A real HTTP/1.1 server on 127.0.0.1 for tests: records every request and answers each as
// told (at once, after a delay, when released, or never). One thread, raw sockets, bounded:
// at most kMaxConnections open at once, requests up to kMaxRequestBytes, and everything stops
// and closes in the destructor. Every answer closes its connection.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace torvex::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
    size_t order = 0;        ///< 0 for the first request to arrive complete
    std::string method;
    std::string target;      ///< as sent: path and query
    std::string path;        ///< target without its query
    HeaderList headers;      ///< in the order sent, names as sent
    std::string body;        ///< raw bytes

    /// First header of this name, compared without case.
    std::optional<std::string> Header(std::string_view name) const;
};

struct Reply {
    enum class When {
        Now,
        AfterDelay,     ///< `delay` after the request arrived
        WhenReleased,   ///< held until TestHttpServer::ReleaseHeld()
        Never,          ///< accepted and read, then held open until the client leaves
    };
    When when = When::Now;
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::chrono::milliseconds delay{0};

    static Reply With(int status, std::string body) {
        Reply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static Reply After(std::chrono::milliseconds delay, std::string body) {
        Reply r = With(200, std::move(body));
        r.when = When::AfterDelay;
        r.delay = delay;
        return r;
    }
    static Reply Held(std::string body) {
        Reply r = With(200, std::move(body));
        r.when = When::WhenReleased;
        return r;
    }
    static Reply NeverAnswer() {
        Reply r;
        r.when = When::Never;
        return r;
    }
};

class TestHttpServer {
public:
    static constexpr size_t kMaxConnections = 32;
    static constexpr size_t kMaxRequestBytes = 1u << 20;

    /// Listens on an ephemeral port of 127.0.0.1; throws std::runtime_error when it cannot.
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    uint16_t port() const { return port_; }
    /// "http://127.0.0.1:<port>" followed by `target` (which starts with '/').
    std::string Url(std::string_view target = "/") const;

    /// The answer for every path without one of its own (at first: 200, empty body).
    void SetReply(Reply reply);
    /// The answer for requests to `path` (the target without its query).
    void SetReply(const std::string& path, Reply reply);
    /// Answers every WhenReleased request that has arrived so far.
    void ReleaseHeld();

    std::vector<RecordedRequest> requests() const;
    /// True once `count` requests have arrived; false when `bound` passes first.
    bool WaitForRequests(size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

private:
    struct Connection;
    void Run();
    void Serve(Connection& c, short events, std::chrono::steady_clock::time_point now);
    void Read(Connection& c, std::chrono::steady_clock::time_point now);
    void Arrived(Connection& c, size_t headerEnd, std::chrono::steady_clock::time_point now);

    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> releasedBefore_{0};  // WhenReleased requests with a lower order go

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<RecordedRequest> requests_;
    Reply defaultReply_;
    std::map<std::string, Reply, std::less<>> replies_;

    std::thread thread_;  // last: starts after everything above exists
};

/// A port on 127.0.0.1 where nothing listens, held for the object's lifetime so that nothing
/// else takes it: connecting is refused at once.
class DownServer {
public:
    DownServer();
    ~DownServer();
    DownServer(const DownServer&) = delete;
    DownServer& operator=(const DownServer&) = delete;

    std::string Url(std::string_view target = "/") const;

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

/// Decodes an application/x-www-form-urlencoded body ('+' and %XX), fields in order.
HeaderList DecodeForm(std::string_view body);

}  // namespace torvex::test
