/*
 * Runs a server and several clients in one process and checks joining, state sharing, refusals,
 * drops and shutdown from both ends. The fixture starts a fresh server for each test; clients are
 * then added through Loopback, whose frames poll the server first and the clients after it. A test
 * changes something, pumps frames until a condition holds or the time bound passes, and then
 * checks the details. Tests that need other limits replace the server before anyone joins. The
 * last two need no fixture: one only starts clients, the other drives NetSession objects that poll
 * themselves through alsoPoll.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/engine/log.h"
#include "platform/net/net_session.h"
#include "platform/net/net_loopback.h"

namespace torvex::net {
namespace {

using test::Loopback;

// Only x and z vary, so a test can recognise a state by its position; height and velocity are the
// same for every caller.
NetState At(float x, float z) {
    NetState s;
    s.position = {x, 0.5f, z};
    s.velocity = {1, 0, 0};
    return s;
}

class NetSessionTest : public ::testing::Test {
protected:
    Loopback net;
    void SetUp() override { net.Serve(); }
    // Being joined is not enough: each client must also hold all three objects, its own included,
    // or a test could start before the late joiners are visible to the others.
    void JoinThree() {
        for (int i = 0; i < 3; ++i) net.Join();
        ASSERT_TRUE(net.Until([&] {
            return net.AllJoined() && std::all_of(net.clients.begin(), net.clients.end(), [](auto& c) { return c->Objects().size() == 3; });
        }));
    }
};

TEST_F(NetSessionTest, EachJoiningPlayerGetsOneObjectThatOnlyItOwnsAndEveryClientHearsOfEachOnce) {
    // Ownership is recorded inside the callback, because the test asks whether IsOwner is already
    // right at that moment and not merely later.
    std::map<int, std::vector<std::pair<ObjectId, bool>>> started;  // client -> (object, owner?)
    for (int i = 0; i < 3; ++i) {
        NetClient& c = net.Join();
        // Set before the first frame polls this client, so no start is missed. Capturing c by
        // reference is sound while the vector grows, since the vector holds pointers and the
        // client itself stays put.
        c.OnObjectStarted([&started, &c, i](const NetObjectView& o) { started[i].push_back({o.object, c.IsOwner(o.object)}); });
    }
    ASSERT_TRUE(net.Until([&] { return started[0].size() == 3 && started[1].size() == 3 && started[2].size() == 3; }));
    // The wait ends as soon as each list reaches three; half a second more of game time gives a
    // duplicate start the chance to show up.
    net.Frames(30);
    EXPECT_EQ(net.server->playerCount(), 3u);
    std::vector<PlayerId> players;
    for (int i = 0; i < 3; ++i) {
        NetClient& c = *net.clients[i];
        ASSERT_TRUE(c.player());
        players.push_back(*c.player());
        EXPECT_EQ(started[i].size(), 3u) << "an object started twice";
        int owned = 0;
        for (auto [object, owner] : started[i]) owned += owner;
        EXPECT_EQ(owned, 1) << "ownership unknown when the object started, or not one own object";
        for (const NetObjectView& o : c.Objects()) EXPECT_EQ(c.IsOwner(o.object), o.owner == *c.player());
    }
    // std::unique only finds equal neighbours, so the ids are sorted first; it returns the end
    // when all are distinct.
    std::sort(players.begin(), players.end());
    EXPECT_EQ(std::unique(players.begin(), players.end()), players.end());
}

TEST_F(NetSessionTest, EveryClientsViewOfEveryObjectComesToTheOwnersState) {
    JoinThree();
    // The checks below turn an owner id back into this index as owner - 1, so they rely on ids 1,
    // 2, 3 in join order: client 2 sends x = 20, z = -10, and its object, owner 3, must show 10 *
    // (3 - 1) = 20.
    for (size_t i = 0; i < 3; ++i) net.clients[i]->SetOwnState(At(10.0f * i, -5.0f * i));
    ASSERT_TRUE(net.Until([&] {
        for (auto& c : net.clients)
            for (const NetObjectView& o : c->Objects())
                if (std::fabs(o.state.position[0] - 10.0f * (o.owner - 1)) > 0.01f) return false;
        return true;
    }));
    // The host is held to a much tighter tolerance than the clients, whose views need only come
    // within a centimetre.
    for (const NetObjectView& o : net.server->Objects()) {
        EXPECT_NEAR(o.state.position[0], 10.0f * (o.owner - 1), 1e-6);
        EXPECT_NEAR(o.state.position[2], -5.0f * (o.owner - 1), 1e-6);
    }
    for (auto& c : net.clients)
        for (const NetObjectView& o : c->Objects()) EXPECT_NEAR(o.state.position[2], -5.0f * (o.owner - 1), 0.01) << o.owner;
}

TEST_F(NetSessionTest, MovingObjectsAreShownBetweenSnapshotsBehindTheNewest) {
    JoinThree();
    NetClient& mover = *net.clients[0];
    NetClient& viewer = *net.clients[1];
    // A player's id also serves as the id of its object, here and in the tests below.
    const ObjectId moving = *mover.player();
    float x = 0;
    std::vector<float> seen;
    for (int frame = 0; frame < 240; ++frame) {
        x += 0.5f;  // 30 m/s
        mover.SetOwnState(At(x, 0));
        net.Frame();
        for (const NetObjectView& o : viewer.Objects())
            if (o.object == moving) seen.push_back(o.state.position[0]);
    }
    // It moves on between snapshots, never back, and stays behind the owner.
    ASSERT_FALSE(seen.empty());
    int steps = 0;
    // A rise counts only above a millimetre, so rounding is neither a step nor a move back. 240
    // samples give 239 pairs, and over half must rise; a view that jumped only on snapshots would
    // repeat positions in between.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], seen[i - 1] - 1e-3f) << "went back at " << i;
        steps += seen[i] > seen[i - 1] + 1e-3f;
    }
    EXPECT_GT(steps, 120) << "moved only when snapshots came";
    EXPECT_LT(seen.back(), x);
}

TEST_F(NetSessionTest, StoppingTheServerTellsEveryClientWhy) {
    JoinThree();
    // Stopping takes further frames: the server must still be polled until stopped() holds, while
    // the clients learn the reason.
    net.server->Stop(true);
    ASSERT_TRUE(net.Until([&] {
        return net.server->stopped() &&
               std::all_of(net.clients.begin(), net.clients.end(), [](auto& c) { return c->phase() == NetClient::Phase::Ended; });
    }));
    for (auto& c : net.clients) EXPECT_EQ(c->endReason(), "the host stopped the game");
}

TEST_F(NetSessionTest, AClientThatLeavesDisappearsFromTheOthers) {
    JoinThree();
    std::vector<ObjectId> gone;
    net.clients[0]->OnObjectGone([&](ObjectId o) { gone.push_back(o); });
    // Read before Stop, while the client is certainly still joined.
    const ObjectId leaver = *net.clients[2]->player();
    net.clients[2]->Stop();
    ASSERT_TRUE(net.Until([&] { return net.server->playerCount() == 2 && net.clients[1]->Objects().size() == 2 && !gone.empty(); }));
    EXPECT_EQ(gone, std::vector<ObjectId>{leaver});
    for (const NetObjectView& o : net.server->Objects()) EXPECT_NE(o.object, leaver);
    EXPECT_EQ(net.clients[2]->endReason(), "left the game");
}

TEST_F(NetSessionTest, AClientOfAnotherProtocolVersionIsRefusedWithAClearMessageOnBothSides) {
    // Must exist before the client joins, so that the host's refusal is captured.
    LogCapture log;
    NetConfig other = net.config;
    other.protocolVersion = kProtocolVersion + 1;
    NetClient& c = net.Join(other);
    ASSERT_TRUE(net.Until([&] { return c.phase() == NetClient::Phase::Ended; }));
    EXPECT_EQ(c.endReason(), "the host speaks protocol version " + std::to_string(kProtocolVersion) + ", this game " +
                                 std::to_string(kProtocolVersion + 1));
    EXPECT_TRUE(log.Contains("protocol version " + std::to_string(kProtocolVersion + 1) + ", this host speaks " +
                             std::to_string(kProtocolVersion)));
    EXPECT_EQ(net.server->playerCount(), 0u);
}

TEST_F(NetSessionTest, APlayerOverTheLimitIsToldTheGameIsFull) {
    // Serve stored the first server's port in the config, so the next one asks for that same port;
    // the old server has to release it first.
    net.server.reset();
    net.config.maxPlayers = 2;
    net.Serve();
    net.Join();
    net.Join();
    // Both seats must be taken before the third client starts, otherwise the three would race for
    // them.
    ASSERT_TRUE(net.Until([&] { return net.AllJoined(); }));
    NetClient& third = net.Join();
    ASSERT_TRUE(net.Until([&] { return third.phase() == NetClient::Phase::Ended; }));
    EXPECT_EQ(third.endReason(), "the game is full");
    EXPECT_EQ(net.server->playerCount(), 2u);
    EXPECT_EQ(net.clients[0]->phase(), NetClient::Phase::Joined);
}

TEST_F(NetSessionTest, ASilentClientTimesOutAndItsObjectGoes) {
    net.server.reset();
    net.config.timeoutMs = 1000;
    net.Serve();
    NetClient& talker = net.Join();
    // Kept out of net.clients so that Frame does not poll it. Only the condition below does, and
    // once that wait ends the client falls silent without saying goodbye.
    auto silent = NetClient::Start("127.0.0.1", net.config);
    ASSERT_TRUE(silent);
    ASSERT_TRUE(net.Until([&] {
        (*silent)->Poll(test::kFrame);
        return talker.Objects().size() == 2;
    }));
    ASSERT_TRUE(net.Until([&] { return net.server->playerCount() == 1 && talker.Objects().size() == 1; }));
}

// Idle peers that never sent a state once took every seat, and the next player was told the
// game is full.
TEST_F(NetSessionTest, PlayersWhoseCarsSendNothingAreDroppedAndFreeTheirSeats) {
    net.server.reset();
    net.config.maxPlayers = 2;
    net.config.idleSeconds = 1.0;
    net.Serve();
    NetClient& driving = net.Join();
    NetClient& idle = net.Join();
    driving.SetOwnState(At(3, 4));
    ASSERT_TRUE(net.Until([&] { return net.AllJoined(); }));
    net.Frames(150);  // 2.5 s of game time, state going out all along from the first
    EXPECT_EQ(idle.phase(), NetClient::Phase::Ended);
    EXPECT_EQ(idle.endReason(), "dropped for sending nothing");
    EXPECT_EQ(driving.phase(), NetClient::Phase::Joined);
    EXPECT_EQ(net.server->playerCount(), 1u);

    // The dropped client stays in net.clients as Ended, so AllJoined could not become true again;
    // the wait looks at the new client alone.
    NetClient& next = net.Join();
    next.SetOwnState(At(5, 6));
    ASSERT_TRUE(net.Until([&] { return next.phase() != NetClient::Phase::Connecting; }));
    EXPECT_EQ(next.phase(), NetClient::Phase::Joined) << next.endReason();
    EXPECT_EQ(net.server->playerCount(), 2u);
}

TEST(NetSessionStart, AddressesThatAreNotIpv4NumbersAreRefusedWithoutALookup) {
    NetConfig c;
    // The list includes a bare number, which some address parsers accept as shorthand, and a part
    // above 255.
    for (const char* address : {"", "game.example.com", "1234", "::1", "300.1.1.1"}) {
        auto client = NetClient::Start(address, c);
        ASSERT_FALSE(client) << address;
        EXPECT_NE(client.error().find("is not an IPv4 address"), std::string::npos) << client.error();
    }
    // The one name accepted. No server is running here, so success means only that the client
    // started.
    EXPECT_TRUE(NetClient::Start("localhost", c));
}

TEST(NetSessionStart, ThePackageOperationsOnOneSession) {
    NetConfig c = test::LoopbackConfig();
    // Port 0 lets the system pick a free port. The probe learns it, then gives it up so that host
    // and guest can be built with a config that names it.
    NetSession probe(c);
    ASSERT_TRUE(probe.StartServer());
    c.port = probe.server()->port();
    NetSession host(c);
    probe.StopServer(false);
    probe.Poll(test::kFrame);
    EXPECT_FALSE(probe.IsServer());

    ASSERT_TRUE(host.StartServer());
    EXPECT_FALSE(host.StartServer()) << "serving twice";
    ASSERT_TRUE(host.StartClient());  // the host's own player joins its own server
    NetSession guest(c);
    ASSERT_TRUE(guest.StartClient("127.0.0.1"));
    EXPECT_TRUE(host.IsServer());
    EXPECT_FALSE(guest.IsServer());
    // Has no server or clients of its own, so its frames only run the two polls and sleep.
    Loopback pump;
    pump.alsoPoll = {[&] { host.Poll(test::kFrame); }, [&] { guest.Poll(test::kFrame); }};
    ASSERT_TRUE(pump.Until([&] { return guest.client()->Objects().size() == 2 && host.client()->Objects().size() == 2; }));
    const ObjectId mine = *host.client()->player();
    EXPECT_TRUE(host.IsOwner(mine));
    EXPECT_FALSE(guest.IsOwner(mine));
    host.StopServer(true);
    ASSERT_TRUE(pump.Until([&] { return guest.client()->phase() == NetClient::Phase::Ended && !host.IsServer(); }));
    EXPECT_EQ(guest.client()->endReason(), "the host stopped the game");
}

}  // namespace
}  // namespace torvex::net
