#pragma once
// A host and clients in one process on 127.0.0.1, polled together as frames.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/net_session.h"

namespace torvex::net::test {

constexpr double kFrame = 1.0 / 60;  // (s)

inline NetConfig LoopbackConfig() {
    NetConfig c;
    c.port = 0;
    c.peersPerAddress = 32;  // everyone here comes from 127.0.0.1
    c.idleSeconds = 600;     // most tests' clients send no state; the idle test sets its own
    return c;
}

struct Loopback {
    NetConfig config = LoopbackConfig();
    std::unique_ptr<NetServer> server;
    std::vector<std::unique_ptr<NetClient>> clients;
    std::vector<std::function<void()>> alsoPoll;

    void Serve() {
        auto s = NetServer::Start(config);
        ASSERT_TRUE(s) << s.error();
        server = std::move(*s);
        config.port = server->port();
    }
    NetClient& Join(NetConfig c) {
        c.port = server->port();
        auto client = NetClient::Start("127.0.0.1", c);
        EXPECT_TRUE(client) << client.error();
        clients.push_back(std::move(*client));
        return *clients.back();
    }
    NetClient& Join() { return Join(config); }

    void Frame() {
        if (server) server->Poll(kFrame);
        for (auto& c : clients) c->Poll(kFrame);
        for (auto& f : alsoPoll) f();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    /// Frames until `done`, for at most `seconds` of wall time (a generous bound, not a timing).
    bool Until(const std::function<bool()>& done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
        }
        return true;
    }
    /// Frames for `n` frames of game time.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    bool AllJoined() const {
        for (auto& c : clients)
            if (c->phase() != NetClient::Phase::Joined) return false;
        return true;
    }
};

}  // namespace torvex::net::test
