// What hostile peers send the host over real ENet: states it must refuse, and a connect flood.
#include <gtest/gtest.h>

#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "platform/net/internal/enet_support.h"
#include "platform/net/net_session.h"
#include "platform/net/net_loopback.h"
#include "platform/net/net_states.h"

namespace torvex::net {
namespace {

using test::Loopback;

/// An ENet peer that sends whatever bytes it is given.
class RawPeer {
public:
    // Binds to `from` if given, with port 0 so the system picks one, and sends a connect request
    // to the port on 127.0.0.1. The handshake completes only if Poll is called later; a peer that
    // is never polled stays half-open on the host.
    RawPeer(uint16_t port, const char* from = nullptr) {
        ENetAddress bind{};
        if (from) enet_address_set_host_ip(&bind, from);
        host_ = enet_host_create(from ? &bind : nullptr, 1, internal::kChannels, 0, 0);
        EXPECT_NE(host_, nullptr);
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        peer_ = enet_host_connect(host_, &to, internal::kChannels, internal::ConnectData(kProtocolVersion));
        // enet_host_connect only queues the request; the flush puts it on the wire without a Poll.
        enet_host_flush(host_);
    }
    ~RawPeer() {
        // Frees the peer along with the host and sends no disconnect, so the other side just sees
        // silence.
        if (host_) enet_host_destroy(host_);
    }
    // A copy would destroy the same ENet host twice.
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Servicing the host also sends ENet's acknowledgements, so this is what moves the handshake
    // on. The zero timeout keeps it from blocking the frame loop.
    void Poll() {
        ENetEvent e;
        while (enet_host_service(host_, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) endedWith = internal::EndDataReason(e.data), ended = true;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                if (auto m = ParseMessage({e.packet->data, e.packet->dataLength}))
                    if (auto* w = std::get_if<WelcomeMsg>(&*m)) player = w->player;
                // A received packet belongs to the receiver; the player id has been copied out by
                // now.
                enet_packet_destroy(e.packet);
            }
        }
    }
    void Send(const std::vector<uint8_t>& bytes) {
        // Flags of 0 make the packet unreliable, and ENet copies the bytes, so the caller's vector
        // may go right after the call.
        enet_peer_send(peer_, internal::kStateChannel, enet_packet_create(bytes.data(), bytes.size(), 0));
        enet_host_flush(host_);
    }

    bool connected = false, ended = false;
    EndReason endedWith = EndReason::None;
    // Set once a welcome arrives; the tests also use it as the id of the object this peer owns.
    std::optional<PlayerId> player;

private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

using test::At;
constexpr auto State = test::StateBytes;

uint64_t DroppedFrom(const NetServer& server, PlayerId player) {
    for (const PeerDrops& d : server.Drops())
        if (d.player == player) return d.dropped;
    // A player absent from the list reads the same as one with no drops.
    return 0;
}

// Empty once the object is gone, which is how the end of a peer's car is checked.
std::optional<NetState> HostState(const NetServer& server, ObjectId object) {
    for (const NetObjectView& o : server.Objects())
        if (o.object == object) return o.state;
    return std::nullopt;
}

TEST(NetAbuse, WhatAClientMayNotSendChangesNothingOnTheHostAndIsCountedPerPeer) {
    Loopback net;
    net.Serve();
    NetClient& honest = net.Join();
    honest.SetOwnState(At(50));
    RawPeer bad(net.server->port());
    // Polled inside each Frame, so the raw peer's handshake advances together with the server and
    // the honest client.
    net.alsoPoll.push_back([&] { bad.Poll(); });
    // Both objects must exist before the checks below dereference HostState.
    ASSERT_TRUE(net.Until([&] { return bad.player && honest.phase() == NetClient::Phase::Joined && net.server->Objects().size() == 2; }));
    const ObjectId own = *bad.player, other = *honest.player();
    // Sets the baseline: sequence 100 accepted and position 7. Bad content below uses 101, so its
    // sequence is not the reason for refusal, while 100 and 3 test the sequence rule itself.
    bad.Send(State(100, own, At(7)));
    ASSERT_TRUE(net.Until([&] { return HostState(*net.server, own)->position[0] == 7.0f; }));
    ASSERT_TRUE(net.Until([&] { return HostState(*net.server, other)->position[0] == 50.0f; }));

    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    auto with = [](auto change) {
        NetState s = At(1);
        change(s);
        return s;
    };
    auto hugeCount = EncodeMessage(SnapshotMsg{1, {}});
    hugeCount[5] = 255;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"another car's state", State(101, other, At(1))},
        {"NaN", State(101, own, with([&](NetState& s) { s.position[0] = nan; }))},
        {"infinity", State(101, own, with([&](NetState& s) { s.velocity[1] = inf; }))},
        {"a huge position", State(101, own, with([](NetState& s) { s.position[0] = 3e38f; }))},
        {"a huge speed", State(101, own, with([](NetState& s) { s.velocity[0] = 1e6f; }))},
        {"a huge count", hugeCount},
        {"an oversize message", std::vector<uint8_t>(kMaxMessageBytes + 1, 5)},
        {"a replayed sequence number", State(100, own, At(1))},
        {"an old sequence number", State(3, own, At(1))},
    };
    uint64_t expected = 0;
    for (const Case& c : cases) {
        bad.Send(c.bytes);
        ++expected;
        // Waiting for the count proves the message arrived; without it, an unchanged state could
        // just mean the packet was still on its way.
        ASSERT_TRUE(net.Until([&] { return DroppedFrom(*net.server, own) == expected; })) << c.what << " was not counted";
        // Gives a late write a few frames to show itself.
        net.Frames(5);
        EXPECT_EQ(HostState(*net.server, own)->position[0], 7.0f) << c.what;
        EXPECT_EQ(HostState(*net.server, other)->position[0], 50.0f) << c.what;
    }
    EXPECT_EQ(DroppedFrom(*net.server, other), 0u) << "the honest peer was blamed";
    EXPECT_FALSE(bad.ended) << "a few bad messages are not yet a reason to disconnect";

    // Keeping at it ends the connection, and its car goes.
    for (int i = 0; i < 200 && !bad.ended; ++i) {
        // One refused message per frame is about sixty a second of game time, far denser than the
        // few cases above, and 200 of them span some 3.3 seconds.
        bad.Send(State(1, other, At(1)));
        net.Frame();
    }
    // The disconnect may still be in flight when the loop runs out.
    ASSERT_TRUE(net.Until([&] { return bad.ended; }));
    EXPECT_EQ(bad.endedWith, EndReason::Abuse);
    EXPECT_FALSE(HostState(*net.server, own));
    EXPECT_EQ(HostState(*net.server, other)->position[0], 50.0f);
    EXPECT_EQ(honest.phase(), NetClient::Phase::Joined);
}

TEST(NetAbuse, AConnectFloodOfHalfOpenPeersDoesNotKeepARealClientOut) {
    Loopback net;
    net.config.maxPlayers = 4;
    net.config.handshakeSlots = 8;
    net.config.peersPerAddress = 2;
    net.config.handshakeSeconds = 1.0;
    net.Serve();
    // Fakes from five other loopback addresses: each sends ENet's connect request and never
    // answers the host, so each holds a slot half-open. Old ones are dropped to keep sockets few.
    std::vector<std::unique_ptr<RawPeer>> flood;
    const char* from[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
    int sent = 0;
    // Adds one fake per frame, cycling through the addresses, and never polls any of them.
    net.alsoPoll.push_back([&] {
        if (sent >= 400) return;
        flood.push_back(std::make_unique<RawPeer>(net.server->port(), from[sent % 5]));
        ++sent;
        if (flood.size() > 64) flood.erase(flood.begin());
    });
    // 40 frames are about 0.67 s of game time, less than the one-second handshake limit, so the
    // first fakes have not timed out yet.
    net.Frames(40);  // the table is full of half-open slots before the real client comes
    EXPECT_GE(net.server->handshakesInProgress(), 5u);
    NetClient& real = net.Join();
    ASSERT_TRUE(net.Until([&] { return real.phase() == NetClient::Phase::Joined; }, 60)) << real.endReason();
    EXPECT_EQ(net.server->playerCount(), 1u) << "a fake got in";
    // The flood has to finish first, since new fakes each frame would keep the handshake count
    // from settling at zero.
    ASSERT_TRUE(net.Until([&] { return sent >= 400; }, 60));
    flood.clear();
    ASSERT_TRUE(net.Until([&] { return net.server->handshakesInProgress() == 0; }, 60)) << "half-open slots stay taken";
    EXPECT_EQ(real.phase(), NetClient::Phase::Joined);
}

// ENet stops reading its socket at a zero-byte datagram: a few hundred a second from anyone
// once kept new players out, and a thousand dropped the players in the game.
TEST(NetAbuse, EmptyDatagramsNeitherKeepNewPlayersOutNorDropThoseIn) {
    Loopback net;
    net.Serve();
    NetClient& in = net.Join();
    in.SetOwnState(At(10));
    ASSERT_TRUE(net.Until([&] { return in.phase() == NetClient::Phase::Joined && HostState(*net.server, *in.player()); }));
    const ObjectId own = *in.player();

    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(udp, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(net.server->port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    net.alsoPoll.push_back([&] {
        for (int i = 0; i < 30; ++i) sendto(udp, "", 0, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);  // 1,800 a second
    });
    net.Frames(30);
    NetClient& joining = net.Join();
    joining.SetOwnState(At(20));
    float x = 10;
    for (int frame = 0; frame < 300 && !(joining.phase() == NetClient::Phase::Joined && HostState(*net.server, own)->position[0] > 15); ++frame) {
        in.SetOwnState(At(x += 0.1f));
        net.Frame();
    }
    EXPECT_EQ(joining.phase(), NetClient::Phase::Joined) << joining.endReason();
    EXPECT_EQ(in.phase(), NetClient::Phase::Joined) << in.endReason();
    EXPECT_GT(HostState(*net.server, own)->position[0], 15.0f) << "the state of the player in the game stopped reaching the host";
    EXPECT_EQ(net.server->playerCount(), 2u);
    close(udp);
}

TEST(NetAbuse, AHostThatSendsNonsenseCannotGrowAClientOrEndItsSession) {
    // ENet must be initialised before enet_host_create, which this test calls before it starts any
    // client or server.
    ASSERT_TRUE(internal::EnsureEnet());
    ENetAddress any{};
    any.host = ENET_HOST_ANY;
    ENetHost* host = enet_host_create(&any, 4, internal::kChannels, 0, 0);
    ASSERT_NE(host, nullptr);
    // The host was bound to port 0, so the real port has to be read back from the socket.
    ENetAddress bound{};
    ASSERT_EQ(enet_socket_get_address(host->socket, &bound), 0);
    NetConfig c = test::LoopbackConfig();
    c.port = bound.port;
    // Join cannot be used here because it reads the port from net.server, which stays null; Frame
    // skips a null server, so net only supplies the frame loop.
    auto client = NetClient::Start("127.0.0.1", c);
    ASSERT_TRUE(client);
    Loopback net;
    ENetPeer* peer = nullptr;
    net.alsoPoll.push_back([&] {
        (*client)->Poll(test::kFrame);
        ENetEvent e;
        while (enet_host_service(host, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) peer = e.peer;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
    });
    ASSERT_TRUE(net.Until([&] { return peer != nullptr; }));
    internal::Send(peer, WelcomeMsg{1, 20}, true);
    // Announces 200 objects; the client may keep no more than kMaxSnapshotObjects of them.
    for (ObjectId id = 1; id <= 200; ++id) internal::Send(peer, ObjectStartMsg{id, id}, true);
    const uint8_t garbage[] = {0xff, 1, 2, 3};
    enet_peer_send(peer, internal::kControlChannel, enet_packet_create(garbage, sizeof garbage, ENET_PACKET_FLAG_RELIABLE));
    // The unknown object 500 must not spoil the rest of the snapshot: object 2 still has to reach
    // position 2.
    internal::Send(peer, SnapshotMsg{9, {{500, test::At(1)}, {2, test::At(2)}}}, true);  // one unknown object
    internal::Send(peer, SnapshotMsg{3, {{2, test::At(99)}}}, true);                     // older than the last
    enet_host_flush(host);
    ASSERT_TRUE(net.Until([&] { return (*client)->droppedMessages() == 1; }));
    // Lets the snapshots sent after the garbage be handled before the state is read.
    net.Frames(30);
    EXPECT_EQ((*client)->phase(), NetClient::Phase::Joined);
    const auto objects = (*client)->Objects();
    EXPECT_EQ(objects.size(), kMaxSnapshotObjects);
    for (const NetObjectView& o : objects) {
        if (o.object == 2) {
            EXPECT_EQ(o.state.position[0], 2.0f);
        }
    }
    // No frame may run after this, as the polling callback dereferences the client and services
    // the host.
    client->reset();
    enet_host_destroy(host);
}

}  // namespace
}  // namespace torvex::net
