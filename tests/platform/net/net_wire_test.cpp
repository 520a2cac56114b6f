/*
 * Encodes messages to bytes and parses them back, checking exact layouts, the precision each field
 * keeps, clamping of values that do not fit and the reason given for malformed input. Valid cases
 * pass through EncodeMessage and ParseMessage in turn; the malformed ones are mostly made by
 * altering a correctly encoded message, so that one defect at a time decides the result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/net/net_wire.h"

namespace torvex::net {
namespace {

// The rotation is a quarter turn about y with unit length, and every value fits its snapshot
// field. The differences seen after a round trip are therefore rounding, never clamping.
NetState Sample() {
    NetState s;
    s.position = {12.5f, -3.25f, 1000.125f};
    s.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
    s.velocity = {-40.0f, 0.5f, 20.25f};
    s.controls = {1.0f, -0.5f, 0.0f, 0.25f};
    return s;
}

std::vector<uint8_t> Bytes(const Message& m) { return EncodeMessage(m); }

TEST(NetWire, EveryMessageReadsBackAsWritten) {
    const NetState s = Sample();
    // The second entry is a default state; its rotation must come back with w exactly 1, as the
    // last check of this test expects.
    SnapshotMsg snap{77, {{1, s}, {9, NetState{}}}};
    for (const Message& m : std::vector<Message>{WelcomeMsg{3, 20}, ObjectStartMsg{4, 5}, ObjectGoneMsg{6}, snap,
                                                 ClientStateMsg{0xfffffffe, 2, s}, GoodbyeMsg{EndReason::HostStopped}}) {
        Result<Message> back = ParseMessage(Bytes(m));
        ASSERT_TRUE(back) << back.error();
        // The index shows only that the same kind of message came back. Field values are compared
        // further down, for the client state and the snapshot.
        ASSERT_EQ(back->index(), m.index());
    }
    // A client state keeps its floats exactly; a snapshot keeps millimetres, centimetres per second.
    auto state = std::get<ClientStateMsg>(*ParseMessage(Bytes(ClientStateMsg{9, 2, s})));
    EXPECT_EQ(state.sequence, 9u);
    EXPECT_EQ(state.state.position, s.position);
    EXPECT_EQ(state.state.controls, s.controls);
    auto back = std::get<SnapshotMsg>(*ParseMessage(Bytes(snap)));
    EXPECT_EQ(back.tick, 77u);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].object, 1);
    for (size_t i = 0; i < 3; ++i) {
        // Half a millimetre is the most that rounding to millimetres can add, so 0.001 leaves some
        // room; 0.01 does the same for centimetres per second.
        EXPECT_NEAR(back.entries[0].state.position[i], s.position[i], 0.001);
        EXPECT_NEAR(back.entries[0].state.velocity[i], s.velocity[i], 0.01);
    }
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(back.entries[0].state.rotation[i], s.rotation[i], 0.001);
        EXPECT_NEAR(back.entries[0].state.controls[i], s.controls[i], 0.01);
    }
    EXPECT_EQ(back.entries[1].state.rotation[3], 1.0f);
}

TEST(NetWire, LittleEndianWithExplicitSizes) {
    // The first byte is the message type, 2. After it 0x0102 is written low byte first as 02 01,
    // and 0x0304 as 04 03.
    EXPECT_EQ(Bytes(ObjectStartMsg{0x0102, 0x0304}), (std::vector<uint8_t>{2, 0x02, 0x01, 0x04, 0x03}));
    EXPECT_EQ(Bytes(ClientStateMsg{}).size(), kClientStateBytes);
    // The 6 bytes before the entries are one for the type, four for the tick and one for the
    // count.
    EXPECT_EQ(Bytes(SnapshotMsg{1, std::vector<SnapshotEntry>(3)}).size(), 6 + 3 * kSnapshotEntryBytes);
}

TEST(NetWire, SnapshotValuesOutsideTheFieldsAreClamped) {
    NetState wild;
    // The limit of 327.67 m/s is 32767 cm/s, the largest signed 16-bit value. Infinity goes to the
    // limit of its sign, while NaN has no nearest value and becomes 0.
    wild.velocity = {1e9f, -std::numeric_limits<float>::infinity(), std::nanf("")};
    wild.controls = {5, -5, 0, 0};
    auto back = std::get<SnapshotMsg>(*ParseMessage(Bytes(SnapshotMsg{1, {{1, wild}}})));
    const NetState& s = back.entries[0].state;
    EXPECT_NEAR(s.velocity[0], 327.67, 0.01);
    EXPECT_NEAR(s.velocity[1], -327.67, 0.01);
    EXPECT_EQ(s.velocity[2], 0.0f);
    EXPECT_EQ(s.controls[0], 1.0f);
    EXPECT_EQ(s.controls[1], -1.0f);
}

TEST(NetWire, MalformedMessagesAreRefusedWithAReason) {
    const auto snapshot = Bytes(SnapshotMsg{1, std::vector<SnapshotEntry>(2)});
    // The count is the last of the six header bytes, at index 5. The two entries stay as they are,
    // so 1 and 3 disagree with the length; 200 disagrees too, but must be reported as over the
    // limit.
    auto withCount = [&](uint8_t count) {
        auto b = snapshot;
        b[5] = count;
        return b;
    };
    auto truncated = [](std::vector<uint8_t> b) {
        b.pop_back();
        return b;
    };
    auto padded = [](std::vector<uint8_t> b) {
        b.push_back(0);
        return b;
    };
    auto zeroRotation = snapshot;
    // Skips the 6 header bytes, the 2 of the object id and the 12 of the position, then clears
    // bytes 20 to 27: the four rotation parts of the first entry, two bytes each. A rotation of no
    // length cannot be normalised.
    for (size_t i = 0; i < 8; ++i) zeroRotation[6 + 2 + 12 + i] = 0;
    // The reason is only a part of the expected error text, so the wording around it may change
    // without breaking a case.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"nothing at all", {}, "empty"},
        {"an unknown type", {0x7f, 1, 2}, "unknown message type 127"},
        {"type zero", {0}, "unknown message type 0"},
        {"a welcome cut short", truncated(Bytes(WelcomeMsg{1, 20})), "cut short"},
        {"a welcome with no rate", Bytes(WelcomeMsg{1, 0}), "no snapshot rate"},
        {"an object start cut short", truncated(Bytes(ObjectStartMsg{1, 1})), "cut short"},
        {"an object gone padded", padded(Bytes(ObjectGoneMsg{1})), "1 bytes too many"},
        {"a client state cut short", truncated(Bytes(ClientStateMsg{})), "cut short"},
        {"a client state padded", padded(Bytes(ClientStateMsg{})), "too many"},
        {"a snapshot claiming more objects than it holds", withCount(3), "does not match its count"},
        {"a snapshot claiming fewer", withCount(1), "does not match its count"},
        {"a snapshot over the object limit", withCount(200), "over the limit"},
        {"a snapshot cut short", truncated(snapshot), "does not match"},
        {"a snapshot entry without a rotation", zeroRotation, "no rotation"},
        {"a goodbye with an unknown reason", {6, 99}, "unknown reason"},
        {"a message over the size limit", std::vector<uint8_t>(kMaxMessageBytes + 1, 5), "over the limit"},
    };
    for (const Case& c : cases) {
        Result<Message> m = ParseMessage(c.bytes);
        ASSERT_FALSE(m) << c.what;
        EXPECT_NE(m.error().find(c.reason), std::string::npos) << c.what << ": " << m.error();
    }
}

}  // namespace
}  // namespace torvex::net
