// Multiplayer sessions on 127.0.0.1.
//
// Bandwidth: a host and five players (the host's own among them) in real time, each car
// moving, for a few seconds. Counters per client: the snapshot stream it receives as ENet
// carries it (its headers, acknowledgements and pings included) against the same snapshots
// sent as bare UDP datagrams in the same run (down_), and both ways with the own-state messages
// counted too (both_). Ratios are of UDP payloads; _ip adds 28 bytes of IPv4 and UDP header per
// datagram. Goals: at most 1.15 times raw UDP, at most 32 kbit/s per client.
//
// Host tick: eight clients; the time of one host Poll() that takes their states and sends a
// snapshot to each.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/net/net_session.h"

namespace {

using namespace torvex::net;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60;  // (s)
constexpr double kIpUdpHeaderBytes = 28;

NetConfig Config() {
    NetConfig c;
    c.port = 0;
    c.peersPerAddress = 32;
    return c;
}

NetState Moving(int player, double t) {
    NetState s;
    const double a = t * 0.5 + player;
    s.position = {float(std::cos(a) * 40), 0.5f, float(std::sin(a) * 40)};
    s.velocity = {float(-std::sin(a) * 20), 0, float(std::cos(a) * 20)};
    s.rotation = {0, float(std::sin(-a / 2)), 0, float(std::cos(-a / 2))};
    s.controls = {1, 0, 0, 0};
    return s;
}

/// A bare UDP socket pair on 127.0.0.1 that counts what it carries.
class RawUdp {
public:
    RawUdp() {
        rx_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        tx_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        to_.sin_family = AF_INET;
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(rx_, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
        socklen_t len = sizeof to_;
        ::getsockname(rx_, reinterpret_cast<sockaddr*>(&to_), &len);
    }
    ~RawUdp() {
        ::close(rx_);
        ::close(tx_);
    }
    void Send(const std::vector<uint8_t>& bytes, bool snapshot) {
        if (snapshot) {
            snapshotBytes_ += double(bytes.size());
            ++snapshots_;
        }
        ::sendto(tx_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
        uint8_t buffer[2048];
        ssize_t n = ::recv(rx_, buffer, sizeof buffer, MSG_DONTWAIT);
        while (n > 0) {
            bytes_ += double(n);
            ++datagrams_;
            n = ::recv(rx_, buffer, sizeof buffer, MSG_DONTWAIT);
        }
    }
    double bytes() const { return bytes_; }
    double datagrams() const { return datagrams_; }
    double snapshotBytes() const { return snapshotBytes_; }
    double snapshots() const { return snapshots_; }

private:
    int rx_ = -1, tx_ = -1;
    sockaddr_in to_{};
    double bytes_ = 0, datagrams_ = 0, snapshotBytes_ = 0, snapshots_ = 0;
};

void BM_BandwidthPerClient(benchmark::State& state) {
    const int players = int(state.range(0));
    const double seconds = 6;
    for (auto _ : state) {
        auto server = std::move(*NetServer::Start(Config()));
        NetConfig c = Config();
        c.port = server->port();
        std::vector<std::unique_ptr<NetClient>> clients;
        for (int i = 0; i < players; ++i) clients.push_back(std::move(*NetClient::Start("127.0.0.1", c)));
        auto next = Clock::now();
        auto frame = [&] {
            next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrame));
            std::this_thread::sleep_until(next);
        };
        for (int i = 0; i < 600 && server->playerCount() < size_t(players); ++i) {
            server->Poll(kFrame);
            for (auto& cl : clients) cl->Poll(kFrame);
            frame();
        }
        std::vector<WireCounts> start;
        for (auto& cl : clients) start.push_back(cl->wire());
        RawUdp raw;
        double t = 0;
        const double period = 1.0 / c.snapshotHz;
        double nextTick = 0;
        while (t < seconds) {
            for (int i = 0; i < players; ++i) clients[i]->SetOwnState(Moving(i, t));
            server->Poll(kFrame);
            for (auto& cl : clients) cl->Poll(kFrame);
            if (t >= nextTick) {  // what the same run carries, bare: one snapshot and one own state
                SnapshotMsg snap{1, {}};
                for (const NetObjectView& o : server->Objects()) snap.entries.push_back({o.object, o.state});
                raw.Send(EncodeMessage(snap), true);
                raw.Send(EncodeMessage(ClientStateMsg{1, 1, Moving(0, t)}), false);
                nextTick += period;
            }
            t += kFrame;
            frame();
        }
        double down = 0, both = 0, downDatagrams = 0;
        for (int i = 0; i < players; ++i) {
            const WireCounts w = clients[i]->wire();
            down += double(w.receivedBytes - start[i].receivedBytes);
            both += double(w.sentBytes + w.receivedBytes - start[i].sentBytes - start[i].receivedBytes);
            downDatagrams += double(w.receivedPackets - start[i].receivedPackets);
        }
        down /= players;
        both /= players;
        downDatagrams /= players;
        const double kbit = 8.0 / 1000 / seconds;
        state.counters["down_kbit_s"] = down * kbit;
        state.counters["raw_down_kbit_s"] = raw.snapshotBytes() * kbit;
        state.counters["ratio_down"] = down / raw.snapshotBytes();
        state.counters["ratio_down_ip"] =
            (down + downDatagrams * kIpUdpHeaderBytes) / (raw.snapshotBytes() + raw.snapshots() * kIpUdpHeaderBytes);
        state.counters["both_kbit_s"] = both * kbit;
        state.counters["ratio_both"] = both / raw.bytes();
        state.counters["snapshot_bytes"] = double(EncodeMessage(SnapshotMsg{1, std::vector<SnapshotEntry>(players)}).size());
    }
}
BENCHMARK(BM_BandwidthPerClient)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_HostTick(benchmark::State& state) {
    const int players = int(state.range(0));
    auto server = std::move(*NetServer::Start(Config()));
    NetConfig c = Config();
    c.port = server->port();
    std::vector<std::unique_ptr<NetClient>> clients;
    for (int i = 0; i < players; ++i) clients.push_back(std::move(*NetClient::Start("127.0.0.1", c)));
    for (int i = 0; i < 5000 && server->playerCount() < size_t(players); ++i) {
        server->Poll(kFrame);
        for (auto& cl : clients) cl->Poll(kFrame);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (server->playerCount() < size_t(players)) state.SkipWithError("the clients did not join");
    const double tick = 1.0 / c.snapshotHz;
    double t = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < players; ++i) {
            clients[i]->SetOwnState(Moving(i, t));
            clients[i]->Poll(tick);
        }
        t += tick;
        state.ResumeTiming();
        server->Poll(tick);  // takes every state, sends a snapshot to every client
    }
    state.counters["players"] = double(server->playerCount());
}
BENCHMARK(BM_HostTick)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
