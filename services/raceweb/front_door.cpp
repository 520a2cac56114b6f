/*
 * Accepts connections on one IPv4 socket and keeps each until its first request head has arrived
 * whole, then passes the socket to the handover callback, or closes it, with an error reply when
 * the head is refused or late. Open makes the descriptors and starts one thread; Run, on that
 * thread, keeps the waiting connections in local tables that no other thread sees, so they need no
 * lock. Request bytes are peeked rather than read, so the head is still in the socket when it is
 * handed over. The destructor sets stop_, wakes the thread and joins it.
 */
#include "raceweb/front_door.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "raceweb/request_head.h"
#include "raceweb/service.h"
#include "raceweb/text.h"

namespace torvex::raceweb {

using SteadyClock = std::chrono::steady_clock;

struct FrontDoor::Waiting {
    // Rises with each accepted connection, and tells this one from an earlier one that had the
    // same fd number.
    uint64_t order = 0;
    SteadyClock::time_point since;
    sockaddr_storage address{};
    socklen_t length = 0;
    // The key of perAddress in Run, and the address shown in the log line.
    std::string caller;
};

namespace {

// Another address family, or a failed conversion, leaves the text empty and comes out as
// "unknown".
std::string CallerText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    return text[0] ? text : "unknown";
}

/// Where the head ends (after its blank line), or npos while it has not come in whole.
std::size_t HeadEnd(std::string_view bytes) {
    // The blank line that ends first wins. A "\r\n\r\n" at 10 gives 14, but with a "\n\n" at 8 the
    // test 12 <= 8 fails and the head ends at 10.
    const std::size_t crlf = bytes.find("\r\n\r\n"), lf = bytes.find("\n\n");
    if (crlf != std::string_view::npos && (lf == std::string_view::npos || crlf + 2 <= lf)) return crlf + 4;
    return lf == std::string_view::npos ? lf : lf + 2;
}

/// A whole reply that closes the connection, in the service's JSON error form.
std::string RefusalBytes(int status, const std::string& why, bool withBody) {
    const Reply reply = ErrorReply(status, why);
    const char* phrase = MHD_get_reason_phrase_for(static_cast<unsigned>(status));
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + (phrase ? phrase : "Error") + "\r\n";
    out += "Connection: close\r\nContent-Type: " + reply.contentType + "\r\nX-Content-Type-Options: nosniff\r\n";
    // The length is the body's even when withBody is false: a reply to HEAD names the size without
    // sending the bytes.
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
    if (withBody) out += reply.body;
    return out;
}

}  // namespace

Result<std::unique_ptr<FrontDoor>> FrontDoor::Open(const std::string& address, uint16_t port,
                                                   const FrontDoorOptions& options, Handover handover, LogSink log) {
    sockaddr_in listen{};
    listen.sin_family = AF_INET;
    listen.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &listen.sin_addr) != 1)
        return Fail("listen address " + address + " is not a dotted IPv4 address");
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail(std::string("cannot make a socket: ") + std::strerror(errno));
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Written ::listen because the local variable of that name hides the function.
    if (bind(fd, reinterpret_cast<sockaddr*>(&listen), sizeof listen) != 0 || ::listen(fd, 1024) != 0) {
        // Copied before close, which may overwrite errno.
        const std::string why = std::strerror(errno);
        close(fd);
        return Fail("cannot listen on " + address + ":" + std::to_string(port) + ": " + why);
    }
    const int epollFd = epoll_create1(EPOLL_CLOEXEC);
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epollFd < 0 || wakeFd < 0) {
        close(fd);
        if (epollFd >= 0) close(epollFd);
        if (wakeFd >= 0) close(wakeFd);
        return Fail("cannot watch the listening socket");
    }
    // From here the door owns the three descriptors and its destructor closes them.
    std::unique_ptr<FrontDoor> door(new FrontDoor(fd, epollFd, wakeFd, options, std::move(handover), std::move(log)));
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // With port 0 the kernel picks the port, so the real number is read back.
    door->port_ = getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0 ? ntohs(bound.sin_port) : port;
    // Level-triggered, so connections that acceptAll leaves in the backlog are reported again by
    // the next wait.
    for (int watched : {fd, wakeFd}) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = watched;
        epoll_ctl(epollFd, EPOLL_CTL_ADD, watched, &e);
    }
    // Started last, once the port and the epoll set are ready. The raw pointer stays good when the
    // unique_ptr moves, and the destructor joins before the object goes.
    door->thread_ = std::thread([d = door.get()] { d->Run(); });
    return door;
}

FrontDoor::FrontDoor(int listenFd, int epollFd, int wakeFd, const FrontDoorOptions& options, Handover handover,
                     LogSink log)
    : listenFd_(listenFd), epollFd_(epollFd), wakeFd_(wakeFd), options_(options), handover_(std::move(handover)),
      log_(std::move(log)) {}

// Must not run on the door's own thread, so not from inside handover or the log sink: the join
// would wait for itself. The descriptors are closed after the join because Run uses them until it
// returns.
FrontDoor::~FrontDoor() {
    stop_ = true;
    const uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) {}  // the thread also wakes within a second
    if (thread_.joinable()) thread_.join();
    close(listenFd_);
    close(epollFd_);
    close(wakeFd_);
}

void FrontDoor::Run() {
    std::map<int, Waiting> waiting;
    std::deque<std::pair<uint64_t, int>> byAge;  // (order, fd); entries of gone ones are skipped
    std::map<std::string, std::size_t> perAddress;
    // The kernel reuses fd numbers, so a byAge entry counts only while its order matches. If fd 9
    // waited as order 4, closed and came back as order 7, the entry (4, 9) is skipped.
    uint64_t nextOrder = 0;
    // One byte over the limit, so that a peek can show that the limit is passed: with 16384
    // allowed, 16385 bytes without a blank line are refused, while 16384 still wait.
    std::vector<char> buffer(options_.maxHeadBytes + 1);
    const auto deadline = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(options_.headDeadlineS));

    // Removes fd from the tables and from epoll but leaves it open. Runs before close or handover,
    // while the number still means this connection.
    auto forget = [&](int fd) {
        auto it = waiting.find(fd);
        if (it == waiting.end()) return;
        if (--perAddress[it->second.caller] == 0) perAddress.erase(it->second.caller);
        waiting.erase(it);
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    };
    auto refuse = [&](int fd, int status, const std::string& why) {
        // Peeked afresh, since the buffer may hold another connection's bytes when the deadline or
        // shedOldest calls this.
        const ssize_t seen = recv(fd, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
        const std::string_view head(buffer.data(), seen > 0 ? static_cast<std::size_t>(seen) : 0);
        auto [method, path] = RequestLine(head);
        log_(LogSafe(method.empty() ? "-" : method, 16) + " " + LogSafe(path.empty() ? "-" : path) + " " +
             std::to_string(status) + " " + waiting[fd].caller);
        // Read what came, so that closing does not reset the connection before the reply is read.
        while (recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {}
        const std::string reply = RefusalBytes(status, why, method != "HEAD");
        if (send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {}  // a gone client is no matter
        shutdown(fd, SHUT_WR);
        forget(fd);
        close(fd);
    };
    auto examine = [&](int fd) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (n <= 0) {  // gone before its request
            forget(fd);
            close(fd);
            return;
        }
        std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
        const std::size_t end = HeadEnd(bytes);
        if (end == std::string_view::npos) {
            if (bytes.size() > options_.maxHeadBytes) refuse(fd, 431, "request head over " + std::to_string(options_.maxHeadBytes / 1024) + " KiB");
            return;
        }
        std::string_view head = bytes.substr(0, end);
        while (head.starts_with("\r\n") || head.starts_with("\n")) head.remove_prefix(head.front() == '\r' ? 2 : 1);
        if (std::optional<HeadRefusal> bad = JudgeRequestHead(head, options_.maxBodyBytes)) {
            refuse(fd, bad->status, bad->why);
            return;
        }
        // Copied because forget erases the entry. Forgotten first because the new owner may close
        // the fd, and its number could then come back for another connection.
        const Waiting w = waiting[fd];
        forget(fd);
        handover_(fd, reinterpret_cast<const sockaddr*>(&w.address), w.length);
    };
    // False when nobody is waiting, which ends acceptAll's retry when descriptors run out.
    auto shedOldest = [&] {
        while (!byAge.empty()) {
            auto [order, fd] = byAge.front();
            byAge.pop_front();
            auto it = waiting.find(fd);
            if (it != waiting.end() && it->second.order == order) {
                refuse(fd, 408, "request head not sent in time");
                return true;
            }
        }
        return false;
    };
    auto acceptAll = [&] {
        for (;;) {
            Waiting w;
            w.length = sizeof w.address;
            const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&w.address), &w.length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors: the longest waiting makes room, or the connect waits in the backlog.
                if ((errno == EMFILE || errno == ENFILE) && shedOldest()) continue;
                return;
            }
            w.caller = CallerText(w.address);
            // Closed with no reply and no log line.
            if (perAddress[w.caller] >= options_.maxWaitingPerAddress) {
                close(fd);
                continue;
            }
            // Tested after the cap per address, so a connection turned away there pushes nobody
            // out.
            if (waiting.size() >= options_.maxWaiting) shedOldest();
            w.order = nextOrder++;
            // Set once and not renewed by later bytes, so a slow sender gains no time.
            w.since = SteadyClock::now();
            ++perAddress[w.caller];
            byAge.emplace_back(w.order, fd);
            waiting[fd] = w;
            epoll_event e{};
            // Edge-triggered, because peeked bytes stay in the socket and would otherwise wake the
            // loop again and again.
            e.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
            e.data.fd = fd;
            epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &e);
            // This may close fd or hand it over, so nothing may use fd afterwards.
            examine(fd);
        }
    };

    std::vector<epoll_event> events(64);
    while (!stop_) {
        int timeoutMs = 1000;
        // Entries are in order of arrival and share one deadline, so the first live one expires
        // first and alone sets the timeout.
        while (!byAge.empty()) {
            auto [order, fd] = byAge.front();
            auto it = waiting.find(fd);
            if (it == waiting.end() || it->second.order != order) {
                byAge.pop_front();
                continue;
            }
            const auto left = it->second.since + deadline - SteadyClock::now();
            if (left <= SteadyClock::duration::zero()) {
                byAge.pop_front();
                refuse(fd, 408, "request head not sent in time");
                continue;
            }
            // The cast drops the fraction, so one is added: 0.4 ms left waits 1 ms instead of
            // spinning on a timeout of 0.
            timeoutMs = std::min<int>(timeoutMs, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1);
            break;
        }
        const int n = epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), timeoutMs);
        for (int i = 0; i < n && !stop_; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            // Only the destructor writes here, after setting stop_, so the count is not read back.
            if (fd == wakeFd_) continue;
            // An earlier event of this batch may have closed an fd, hence the lookup below. If its
            // number is already in use again, examine only peeks once more than needed.
            if (fd == listenFd_)
                acceptAll();
            else if (waiting.count(fd))
                examine(fd);
        }
    }
    for (auto& [fd, w] : waiting) close(fd);
}

}  // namespace torvex::raceweb
