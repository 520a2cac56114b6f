// Slow and flooding clients, and requests framed to be read two ways: none takes the service
// away from everyone else or slips a request past it.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "services/raceweb/server_fixture.h"

namespace torvex::raceweb {
namespace {

/// Connections that send a request's headers a byte at a time and never finish them.
class Drippers {
public:
    Drippers(uint16_t port, int count) {
        for (int i = 0; i < count; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                sockets_.push_back(fd);
            else if (fd >= 0)
                close(fd);
        }
        thread_ = std::thread([this] {
            const std::string request = "GET /ip HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
            for (std::size_t sent = 0; !stop_; ++sent) {
                char byte = sent < request.size() ? request[sent] : 'a';
                for (int fd : sockets_) send(fd, &byte, 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~Drippers() {
        stop_ = true;
        thread_.join();
        for (int fd : sockets_) close(fd);
    }

    int connected() const { return static_cast<int>(sockets_.size()); }
    /// How many the server has not closed.
    int open() const {
        int count = 0;
        for (int fd : sockets_) {
            char byte;
            ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
            count += n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 1 : 0;
        }
        return count;
    }

private:
    std::vector<int> sockets_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

class AbusiveClients : public ServiceOnLoopback {
protected:
    void SetUp() override {
        ASSERT_TRUE(store_.AddKey("game", HashApiKey(kGameKey), now_));
        ASSERT_TRUE(store_.SetChallenge({"Monaco 1", "MonacoGP"}, now_));
    }
};

TEST_F(AbusiveClients, DrippingConnectionsBeyondThePoolDoNotStarveANormalRequest) {
    ServerOptions options = TestOptions();
    options.threads = 2;
    const int drippers = static_cast<int>(options.threads) + 1;
    // The per-address limit holds on loopback too: leave room for the one normal request.
    options.perIpConnections = static_cast<unsigned>(drippers) + 1;
    options.connectionTimeoutS = 60;
    StartServer(options);

    Drippers slow(server_->port(), drippers);
    ASSERT_EQ(slow.connected(), drippers);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // all accepted and mid-headers

    HttpReply reply = Fetch("GET", Url("/ip"), "", {}, 10);
    EXPECT_EQ(reply.status, 200) << reply.error;
    EXPECT_EQ(reply.body, "127.0.0.1\n");
    EXPECT_EQ(slow.open(), drippers) << "the slow connections were still held while it was served";
}

// There was no deadline for a request's head: connections sending a header line now and then
// were never idle long enough to be dropped, and held every connection the service takes.
TEST_F(AbusiveClients, AHeadThatDoesNotComeInTimeIsAnswered408AndClosed) {
    ServerOptions options = TestOptions();
    options.connectionTimeoutS = 60;
    options.headDeadlineS = 1;
    StartServer(options);
    Drippers slow(server_->port(), 4);
    ASSERT_EQ(slow.connected(), 4);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (slow.open() > 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(slow.open(), 0) << "dripping connections outlived the head deadline";
    EXPECT_EQ(Get("/ip").status, 200);
    const std::vector<std::string> log = Log();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find(" 408 ") != std::string::npos; }), 4);
}

TEST_F(AbusiveClients, WhenEverySlotWaitsForAHeadTheLongestWaitingMakesRoomForARequest) {
    ServerOptions options = TestOptions();
    options.maxConnections = 6;
    options.perIpConnections = 8;
    options.connectionTimeoutS = 60;
    options.headDeadlineS = 60;  // so that it is the room, not the deadline, that frees them
    StartServer(options);
    Drippers slow(server_->port(), 6);
    ASSERT_EQ(slow.connected(), 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // all accepted and mid-head
    for (int i = 0; i < 3; ++i) {
        HttpReply reply = Fetch("GET", Url("/ip"), "", {}, 10);
        EXPECT_EQ(reply.status, 200) << reply.error;
    }
    EXPECT_EQ(slow.open(), 5) << "one made room; each request served left it again";
}

// Chunked with a length kept the connection open and ran the tail as a second request; two
// lengths were taken (the first won); "Transfer-Encoding :" was taken. Odd lengths got a reply
// whose status line and headers came twice (the HTTP library's own refusal).
TEST_F(AbusiveClients, HeadsFramedTwoWaysOrWithOddLengthsGetOneRefusalAndAClosedConnection) {
    StartServer();
    const std::string post = "POST /api/challenge HTTP/1.1\r\nHost: x\r\n" + Auth(kGameKey) + "\r\n";
    const std::string lap = "challenge_id=Monaco+1&track=MonacoGP&username=Ana&user_number=1234&time=90000";
    const std::string smuggled = "GET /ip HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"chunked and a length", post + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n0\r\n\r\n" + smuggled, 400},
        {"two lengths", post + "Content-Length: 3\r\nContent-Length: " + std::to_string(lap.size()) + "\r\n\r\n" + lap, 400},
        {"a space before the colon", post + "Transfer-Encoding : chunked\r\n\r\n0\r\n\r\n" + smuggled, 400},
        {"a negative length", post + "Content-Length: -5\r\n\r\n", 400},
        {"a hexadecimal length", post + "Content-Length: 0x10\r\n\r\n", 400},
        {"a signed length", post + "Content-Length: +5\r\n\r\n", 400},
        {"a list of lengths", post + "Content-Length: 0, 30\r\n\r\n", 400},
        {"10^23", post + "Content-Length: 100000000000000000000000\r\n\r\n", 413},
    };
    for (const Case& c : cases) {
        const RawReply reply = RawExchange(server_->port(), c.request);
        EXPECT_EQ(reply.StatusLines(), 1) << c.what << ":\n" << reply.bytes;
        EXPECT_TRUE(reply.bytes.starts_with("HTTP/1.1 " + std::to_string(c.status) + " ")) << c.what << ":\n" << reply.bytes;
        EXPECT_NE(reply.bytes.find("{\"error\":"), std::string::npos) << c.what;
        EXPECT_TRUE(reply.closed) << c.what << ": the connection stayed open";
    }
    EXPECT_EQ(store_.LapCount(), 0u);

    // A later request on a kept connection is judged too.
    const std::string good = "GET /ip HTTP/1.1\r\nHost: x\r\n\r\n";
    const RawReply kept = RawExchange(server_->port(), good + post + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc" + smuggled);
    EXPECT_EQ(kept.StatusLines(), 2) << kept.bytes;
    EXPECT_NE(kept.bytes.find("HTTP/1.1 400 "), std::string::npos) << kept.bytes;
    EXPECT_TRUE(kept.closed);
}

TEST_F(AbusiveClients, BurstOverTheRateLimitGets429AndTheServiceServesOnceRefilled) {
    ServerOptions options = TestOptions();
    options.rateLimit = {5, 1, 100};
    StartServer(options);

    int served = 0, refused = 0;
    for (int i = 0; i < 12; ++i) {
        HttpReply reply = Get("/api/challenge/data");
        if (reply.status == 200) ++served;
        if (reply.status == 429) {
            ++refused;
            EXPECT_FALSE(reply.Header("Retry-After").empty());
        }
    }
    EXPECT_EQ(served, 5);  // the clock stands still: the burst and not one more
    EXPECT_EQ(refused, 7);

    now_ += 10;
    EXPECT_EQ(Get("/api/challenge/data").status, 200);
    EXPECT_EQ(Get("/ip").status, 200);
}

}  // namespace
}  // namespace torvex::raceweb
