#pragma once
// The service's own accept loop, in front of libmicrohttpd: each connection is held here until
// its first request's head has come in whole, judged (request_head.h), and only then handed
// to the library. A head that does not come in time is answered 408 and closed, and when the
// waiting room is full the connection that has waited longest goes first, so clients that
// drip their headers cannot keep out one that sends its request at once. The library has no
// deadline for a head, and its own refusals of a bad Content-Length come out malformed.

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/engine/result.h"

namespace torvex::raceweb {

struct FrontDoorOptions {
    double headDeadlineS = 10;          ///< (s) from the connect to the end of the first head
    std::size_t maxWaiting = 1024;      ///< connections waiting for their head, in all
    std::size_t maxWaitingPerAddress = 32;
    std::size_t maxHeadBytes = 16 * 1024;  ///< (bytes) a longer head is refused with 431
    std::size_t maxBodyBytes = 4096;
};

class FrontDoor {
public:
    /// Takes a connection whose head passed; owns `fd` from then on (closes it on failure).
    using Handover = std::function<void(int fd, const sockaddr* address, socklen_t length)>;
    /// One line per refusal: method, path, status and caller, as the request log has them.
    using LogSink = std::function<void(std::string_view)>;

    /// Listens on `address`:`port` (0 picks a free one) and serves until destroyed.
    static Result<std::unique_ptr<FrontDoor>> Open(const std::string& address, uint16_t port,
                                                   const FrontDoorOptions& options, Handover handover, LogSink log);
    ~FrontDoor();
    FrontDoor(const FrontDoor&) = delete;
    FrontDoor& operator=(const FrontDoor&) = delete;

    uint16_t port() const { return port_; }

private:
    struct Waiting;
    FrontDoor(int listenFd, int epollFd, int wakeFd, const FrontDoorOptions& options, Handover handover, LogSink log);
    void Run();

    int listenFd_ = -1, epollFd_ = -1, wakeFd_ = -1;
    uint16_t port_ = 0;
    FrontDoorOptions options_;
    Handover handover_;
    LogSink log_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

}  // namespace torvex::raceweb
