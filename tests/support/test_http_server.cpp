/*
 * Answers HTTP requests on the loopback address with canned replies and records them for the test
 * to inspect. One thread, in Run, owns the connections and moves them from Reading through Waiting
 * and Writing to Closed, with one request per connection. Arrived records a complete request and
 * picks its reply; Serve holds that reply until its timing rule allows it, then sends it. The
 * test's side sets replies and reads the record under mutex_. A malformed or oversized request
 * gets an error answer and isn't recorded.
 */
#include "support/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <memory>
#include <stdexcept>

namespace torvex::test {
namespace {

using Clock = std::chrono::steady_clock;

// Compares without regard to case, as header names require. The casts matter because tolower is
// undefined for negative char values.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A loopback TCP socket bound to an ephemeral port; its port in `port`.
int BindLoopback(uint16_t& port) {
    // Non-blocking, so the accept loop in Run ends with an error when no client is pending instead
    // of stalling the thread.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("test server: socket failed");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one; getsockname then reads back which it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("test server: bind failed");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Content-Length counts the body's bytes, and the close header tells the client not to reuse the
// connection, which Serve closes after sending.
std::string Response(int status, const std::string& contentType, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + (status < 300 ? " OK" : " Not OK") +
           "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns "a%20b+c" into "a b c". A percent sign without two hex digits after it is kept as it
// stands, so "100%" comes out unchanged.
std::string FormDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// One client's progress, used by the server thread alone. The reply is a copy taken on arrival,
// order is the request's index in requests_, and due matters just for delayed replies.
struct TestHttpServer::Connection {
    enum class State { Reading, Waiting, Writing, Closed };
    int fd = -1;
    State state = State::Reading;
    std::string in;
    std::string out;
    size_t sent = 0;
    Reply reply;
    size_t order = 0;
    Clock::time_point due;

    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        state = State::Closed;
    }
    // Queues the answer without sending; Serve writes it out as the socket accepts it.
    void Answer(int status, const std::string& contentType, const std::string& body) {
        out = Response(status, contentType, body);
        state = State::Writing;
    }
};

std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (SameText(n, name)) return v;
    return std::nullopt;
}

// The thread starts last, when the port is known and the socket is listening, so a client can
// connect as soon as the constructor returns.
TestHttpServer::TestHttpServer() {
    listenFd_ = BindLoopback(port_);
    if (::listen(listenFd_, 64) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("test server: listen failed");
    }
    thread_ = std::thread(&TestHttpServer::Run, this);
}

// The thread still polls the listening socket until it is joined, so the socket is closed after
// that.
TestHttpServer::~TestHttpServer() {
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

std::string TestHttpServer::Url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

void TestHttpServer::SetReply(Reply reply) {
    std::lock_guard lock(mutex_);
    defaultReply_ = std::move(reply);
}

void TestHttpServer::SetReply(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

void TestHttpServer::ReleaseHeld() {
    std::lock_guard lock(mutex_);
    // Covers the requests recorded so far: with three of them, orders 0 to 2 may go, while order 3
    // waits for another call.
    releasedBefore_ = requests_.size();
}

std::vector<RecordedRequest> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Gives false if the bound passes with fewer than count requests recorded.
bool TestHttpServer::WaitForRequests(size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, bound, [&] { return requests_.size() >= count; });
}

void TestHttpServer::Run() {
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<pollfd> fds;
    while (!stop_) {
        fds.clear();
        // At the connection limit the listener isn't polled for input, since a pending client
        // would make poll return at once on each turn. Such clients wait in the listen backlog.
        fds.push_back({listenFd_, static_cast<short>(connections.size() < kMaxConnections ? POLLIN : 0), 0});
        for (const auto& c : connections)
            fds.push_back({c->fd, static_cast<short>(c->state == Connection::State::Writing ? POLLOUT : POLLIN), 0});
        // Short: delayed answers and the stop flag are looked at on every turn.
        ::poll(fds.data(), fds.size(), 5);
        Clock::time_point now = Clock::now();

        const size_t polled = connections.size();
        // fds[i + 1] belongs to connections[i], so connections are added and erased after this
        // loop, not during it.
        for (size_t i = 0; i < polled; ++i) Serve(*connections[i], fds[i + 1].revents, now);
        if (fds[0].revents & POLLIN) {
            while (connections.size() < kMaxConnections) {
                int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) break;
                connections.push_back(std::make_unique<Connection>());
                connections.back()->fd = fd;
            }
        }
        std::erase_if(connections, [](const auto& c) { return c->state == Connection::State::Closed; });
    }
    for (auto& c : connections) c->Close();
}

void TestHttpServer::Serve(Connection& c, short events, Clock::time_point now) {
    using State = Connection::State;
    // A waiting connection is read too, which is how a client that leaves before its answer is
    // noticed.
    if (c.state != State::Writing && (events & (POLLIN | POLLHUP | POLLERR))) Read(c, now);
    // These checks follow one another rather than exclude each other, so an immediate reply can be
    // sent in the turn its request completes.
    if (c.state == State::Waiting) {
        const Reply& r = c.reply;
        bool go = r.when == Reply::When::Now || (r.when == Reply::When::AfterDelay && now >= c.due) ||
                  (r.when == Reply::When::WhenReleased && c.order < releasedBefore_);
        if (go) c.Answer(r.status, r.contentType, r.body);
    }
    if (c.state == State::Writing) {
        if (events & (POLLERR | POLLHUP)) return c.Close();
        // Without MSG_NOSIGNAL, writing to a client that has gone could kill the test program with
        // SIGPIPE. A partial send advances sent, and the next turn goes on from there.
        ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return c.Close();
        if (n > 0) c.sent += static_cast<size_t>(n);
        if (c.sent == c.out.size()) c.Close();
    }
}

void TestHttpServer::Read(Connection& c, Clock::time_point now) {
    char buffer[16384];
    ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return c.Close();  // client left
    if (n < 0 || c.state != Connection::State::Reading) return;  // bytes after a request: dropped
    c.in.append(buffer, static_cast<size_t>(n));

    // Searches all input gathered so far, so headers split across several reads are still found.
    size_t headerEnd = c.in.find("\r\n\r\n");
    if (headerEnd == std::string::npos) {
        if (c.in.size() > kMaxRequestBytes) c.Answer(413, "text/plain", "request too large");
        return;
    }
    Arrived(c, headerEnd, now);
}

// Runs again from the start whenever more bytes come in before the body is complete, so nothing is
// recorded until the whole request is there.
void TestHttpServer::Arrived(Connection& c, size_t headerEnd, Clock::time_point now) {
    RecordedRequest request;
    std::string_view head(c.in.data(), headerEnd);
    size_t lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    size_t space1 = requestLine.find(' ');
    // With no first space the search starts at npos and finds nothing; adding 1 would wrap round
    // to 0.
    size_t space2 = requestLine.find(' ', space1 == requestLine.npos ? space1 : space1 + 1);
    if (space1 == requestLine.npos || space2 == requestLine.npos) return c.Answer(400, "text/plain", "bad request line");
    request.method = std::string(requestLine.substr(0, space1));
    request.target = std::string(requestLine.substr(space1 + 1, space2 - space1 - 1));
    request.path = request.target.substr(0, request.target.find('?'));

    size_t bodyLength = 0;
    // at stands on the line break before the next header, hence the step of 2. A request line with
    // no headers skips the loop.
    for (size_t at = lineEnd; at != head.npos && at < head.size();) {
        size_t start = at + 2;
        size_t end = head.find("\r\n", start);
        std::string_view line = head.substr(start, end == head.npos ? head.npos : end - start);
        at = end;
        size_t colon = line.find(':');
        if (colon == line.npos) return c.Answer(400, "text/plain", "bad header line");
        std::string name(line.substr(0, colon));
        std::string value(Trim(line.substr(colon + 1)));
        if (SameText(name, "Content-Length")) {
            try {
                bodyLength = std::stoul(value);
            } catch (const std::exception&) {
                return c.Answer(400, "text/plain", "bad Content-Length");
            }
        }
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    if (bodyLength > kMaxRequestBytes) return c.Answer(413, "text/plain", "request too large");
    if (c.in.size() < headerEnd + 4 + bodyLength) return;  // the rest of the body is still coming
    request.body = c.in.substr(headerEnd + 4, bodyLength);

    {
        // Choosing the reply and recording the request under one lock keeps order equal to the
        // index in requests_. A later SetReply doesn't alter an answer already chosen.
        std::lock_guard lock(mutex_);
        request.order = requests_.size();
        auto it = replies_.find(request.path);
        c.reply = it != replies_.end() ? it->second : defaultReply_;
        c.order = request.order;
        requests_.push_back(std::move(request));
    }
    arrived_.notify_all();
    c.due = now + c.reply.delay;
    c.state = Connection::State::Waiting;
}

DownServer::DownServer() {
    // Holding the socket keeps the port from being given to another program while the test runs.
    fd_ = BindLoopback(port_);  // bound, never listening: connections are refused
}

DownServer::~DownServer() {
    ::close(fd_);
}

std::string DownServer::Url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

// Splits before decoding, so an encoded "&" or "=" stays inside its value. "a=1&b" gives a with
// "1" and b with an empty value; repeated names are kept in order.
HeaderList DecodeForm(std::string_view body) {
    HeaderList fields;
    if (body.empty()) return fields;
    size_t start = 0;
    while (true) {
        size_t end = body.find('&', start);
        std::string_view pair = body.substr(start, end == body.npos ? body.npos : end - start);
        size_t equals = pair.find('=');
        fields.emplace_back(FormDecode(pair.substr(0, equals)),
                            equals == pair.npos ? std::string() : FormDecode(pair.substr(equals + 1)));
        if (end == body.npos) break;
        start = end + 1;
    }
    return fields;
}

}  // namespace torvex::test
