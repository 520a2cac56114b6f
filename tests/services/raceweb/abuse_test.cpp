// Slow and flooding clients: neither takes the service away from everyone else.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
