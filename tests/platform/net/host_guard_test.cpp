#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/net/host_guard.h"
#include "platform/net/snapshot_buffer.h"
#include "platform/net/net_states.h"

namespace torvex::net {
namespace {

using test::At;
using test::StateBytes;

TEST(HostGuard, TakesOnlyTheOwnersForwardFiniteStatesAndCountsTheRest) {
    HostGuard guard;
    // This peer may write object 3. StateBytes takes sequence, object and state, so the first
    // message makes 10 the last accepted sequence.
    PeerRecord peer = guard.NewPeer(3);
    NetState taken;
    std::string why;
    ASSERT_EQ(guard.Receive(peer, StateBytes(10, 3, At(5)), taken, why), Verdict::Accepted);
    EXPECT_EQ(taken.position[0], 5.0f);

    const float inf = std::numeric_limits<float>::infinity();
    // Starts from a valid state so that the one changed field is the reason for refusal.
    auto with = [](auto change) {
        NetState s = At(1);
        change(s);
        return s;
    };
    // Cases about content use sequence 11, the next valid one after 10, so they cannot be refused
    // merely for being old.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"another object's state", StateBytes(11, 4, At(1))},
        {"a replayed sequence", StateBytes(10, 3, At(1))},
        {"an old sequence", StateBytes(2, 3, At(1))},
        {"NaN position", StateBytes(11, 3, with([](NetState& s) { s.position[1] = std::nanf(""); }))},
        {"infinite velocity", StateBytes(11, 3, with([&](NetState& s) { s.velocity[0] = -inf; }))},
        {"NaN control", StateBytes(11, 3, with([](NetState& s) { s.controls[2] = std::nanf(""); }))},
        {"a position far out", StateBytes(11, 3, with([](NetState& s) { s.position[2] = 1e7f; }))},
        {"a speed far out", StateBytes(11, 3, with([](NetState& s) { s.velocity[2] = 5000; }))},
        {"a rotation that is no rotation", StateBytes(11, 3, with([](NetState& s) { s.rotation = {0, 0, 0, 3}; }))},
        {"a control past full", StateBytes(11, 3, with([](NetState& s) { s.controls[0] = 1.5f; }))},
        {"a host's message", EncodeMessage(SnapshotMsg{1, {{3, At(1)}}})},
        {"a huge count", [] {
             auto b = EncodeMessage(SnapshotMsg{1, {}});
             b[5] = 255;
             return b;
         }()},
        {"bytes over the size limit", std::vector<uint8_t>(4000, 5)},
        {"a state cut short", std::vector<uint8_t>(20, 5)},
    };
    uint64_t dropped = 0;
    for (const Case& c : cases) {
        // No case carries -1, so any write to the output by a refused message shows.
        taken = At(-1);
        EXPECT_EQ(guard.Receive(peer, c.bytes, taken, why), Verdict::Dropped) << c.what;
        EXPECT_EQ(taken.position[0], -1.0f) << c.what << " changed the state";
        EXPECT_EQ(peer.dropped, ++dropped) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        // A second between messages keeps the rate and abuse limits from deciding the later cases.
        guard.Elapse(peer, 1.0);
    }
    EXPECT_EQ(peer.lastSequence, 10u) << "a refused message moved the sequence on";
    // Sequence 11 was refused several times above and must still be usable.
    EXPECT_EQ(guard.Receive(peer, StateBytes(11, 3, At(6)), taken, why), Verdict::Accepted);
}

TEST(HostGuard, APeerThatKeepsSendingBadOnesIsToldToGoButOneNowAndThenIsNot) {
    HostGuard guard;
    PeerRecord now = guard.NewPeer(1), persistent = guard.NewPeer(1);
    NetState taken;
    std::string why;
    // The peer is given object 1 but names object 2, so each message is refused.
    for (uint32_t i = 0; i < 600; ++i) {  // one bad message a second for ten minutes
        ASSERT_NE(guard.Receive(now, StateBytes(0, 2, At(0)), taken, why), Verdict::Disconnect);
        guard.Elapse(now, 1.0);
    }
    Verdict last = Verdict::Dropped;
    int sent = 0;
    // The bound of 1000, about 17 seconds of game time, ends the loop if Disconnect never comes.
    while (last != Verdict::Disconnect && sent < 1000) {  // sixty a second
        last = guard.Receive(persistent, StateBytes(0, 2, At(0)), taken, why);
        guard.Elapse(persistent, 1.0 / 60);
        ++sent;
    }
    EXPECT_EQ(last, Verdict::Disconnect);
}

TEST(HostGuard, MessagesOverTheRateAreDroppedUntilTimeRefillsIt) {
    GuardLimits limits;
    limits.messageBurst = 5;
    limits.messagesPerSecond = 10;
    HostGuard guard(limits);
    PeerRecord peer = guard.NewPeer(1);
    NetState taken;
    std::string why;
    uint32_t seq = 0;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(guard.Receive(peer, StateBytes(++seq, 1, At(0)), taken, why), Verdict::Accepted);
    EXPECT_EQ(guard.Receive(peer, StateBytes(++seq, 1, At(0)), taken, why), Verdict::Dropped);
    EXPECT_EQ(why, "over the message rate");
    // 0.1 s at 10 messages a second refills exactly one message.
    guard.Elapse(peer, 0.1);
    EXPECT_EQ(guard.Receive(peer, StateBytes(++seq, 1, At(0)), taken, why), Verdict::Accepted);
}

// A car that jumped 10 km between messages, sat at (99,999, 99,999, 99,999) or moved at
// 345 m/s was once taken and served to the others: only each axis was bounded.
TEST(HostGuard, AStateMustBeOneACarCanReachFromTheOneBefore) {
    auto state = [](std::array<float, 3> position, std::array<float, 3> velocity = {}) {
        NetState s;
        s.position = position;
        s.velocity = velocity;
        return s;
    };
    struct Case {
        const char* what;
        double afterS;  ///< (s) since the last state taken, at (0, 0, 0)
        NetState next;
        bool taken;
    } cases[] = {
        {"a car at speed, one send later", 0.05, state({4, 0, 0}, {80, 0, 0}), true},
        {"two sends arriving together", 0.0, state({8, 0, 3}, {80, 0, 0}), true},
        {"a second without word, at racing speed", 1.0, state({0, 0, 110}, {0, 0, 100}), true},
        {"10 km in one send", 0.05, state({10000, 0, 0}), false},
        {"10 km in a minute of silence", 60.0, state({0, 0, 10000}), false},
        {"far out on every axis", 1e6, state({99999, 99999, 99999}), false},
        {"345 m/s, under the bound on each axis", 0.05, state({1, 0, 0}, {199, 199, 199}), false},
    };
    HostGuard guard;
    for (const Case& c : cases) {
        PeerRecord peer = guard.NewPeer(3);
        NetState taken;
        std::string why;
        ASSERT_EQ(guard.Receive(peer, StateBytes(1, 3, state({0, 0, 0})), taken, why), Verdict::Accepted);
        guard.Elapse(peer, c.afterS);
        const Verdict v = guard.Receive(peer, StateBytes(2, 3, c.next), taken, why);
        EXPECT_EQ(v, c.taken ? Verdict::Accepted : Verdict::Dropped) << c.what << ": " << why;
        if (c.taken) continue;
        EXPECT_FALSE(why.empty()) << c.what;
        // The refused one is no new start: a step on from the last one taken still is.
        EXPECT_EQ(guard.Receive(peer, StateBytes(3, 3, state({1, 0, 0})), taken, why), Verdict::Accepted) << c.what;
    }
}

TEST(SnapshotBuffer, ShowsTheStateBetweenTheSnapshotsAroundTheTickAndHoldsAtTheEnds) {
    SnapshotBuffer buffer;
    EXPECT_FALSE(buffer.At(1));
    buffer.Add(10, At(0));
    buffer.Add(12, At(10));
    buffer.Add(11, At(99));  // late: ignored
    EXPECT_EQ(buffer.At(9)->position[0], 0.0f);
    EXPECT_NEAR(buffer.At(11)->position[0], 5.0f, 1e-5);
    // (11.5 - 10) / (12 - 10) = 0.75 of the way from 0 to 10.
    EXPECT_NEAR(buffer.At(11.5)->position[0], 7.5f, 1e-5);
    // Carrying the motion on to tick 40 would give 150; the last state is held instead.
    EXPECT_EQ(buffer.At(40)->position[0], 10.0f);
}

TEST(SnapshotBuffer, RotationsBlendTheShortWayAndStayUnit) {
    NetState a, b;
    a.rotation = {0, 0, 0, 1};
    b.rotation = {0, 0, 0, -1};  // the same rotation, the other sign
    // Averaging the raw components would give all zeros here, so one sign has to be flipped first.
    NetState mid = Blend(a, b, 0.5f);
    EXPECT_NEAR(std::fabs(mid.rotation[3]), 1.0f, 1e-6);
    b.rotation = {0, 1, 0, 0};
    mid = Blend(a, b, 0.5f);
    // Halfway to a half turn about y is a quarter turn, whose y and w are both sin 45°. The plain
    // average, 0.5 and 0.5, would not be unit length.
    EXPECT_NEAR(mid.rotation[1], 0.70710677f, 1e-5);
    EXPECT_NEAR(mid.rotation[3], 0.70710677f, 1e-5);
}

}  // namespace
}  // namespace torvex::net
