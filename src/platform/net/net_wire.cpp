/*
 * Turns messages into bytes and back. Encoding writes a type byte and then the fields in a fixed
 * order; parsing switches on that byte and reads the same fields in the same order, so the two
 * sides must change together. Reads need no check of their own, because the reader remembers
 * running short and a closing step refuses any message that was not consumed exactly. Snapshots
 * carry object states as scaled integers, while client states carry raw floats.
 */
#include "platform/net/net_wire.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace torvex::net {
namespace {

// These numbers are the first byte on the wire, so renumbering one breaks peers that use the old
// value. Zero is unused, which makes a zeroed message an unknown type.
enum class Type : uint8_t { Welcome = 1, ObjectStart = 2, ObjectGone = 3, Snapshot = 4, ClientState = 5, Goodbye = 6 };

// Appends little-endian fields, the wider ones built from U8 whatever the machine's byte order:
// U16(0x1234) appends 34, then 12.
class Writer {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

/// Reads little-endian fields; past the end it reads zeros and remembers that it ran short.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint8_t U8() {
        if (at_ >= bytes_.size()) {
            short_ = true;
            return 0;
        }
        return bytes_[at_++];
    }
    uint16_t U16() {
        // The low byte is read in its own statement because the operands of | have no fixed
        // evaluation order; two reads in one expression could swap the bytes.
        uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32() {
        uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    float F32() { return std::bit_cast<float>(U32()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    size_t left() const { return short_ ? 0 : bytes_.size() - at_; }
    bool ranShort() const { return short_; }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
    bool short_ = false;
};

// Scales and rounds to the nearest step, then clamps to the type's range. At 100 steps per unit,
// 1.234 becomes 123, while 400 becomes 40000 and is held at 32767 for an int16_t. NaN becomes 0
// first, since it would pass through the clamp and converting it to an integer is undefined. The
// work is in double because a float cannot hold the int32_t maximum exactly and would round it up
// out of range.
template <class T>
T Quantise(float value, float scale) {
    const double limit = std::numeric_limits<T>::max();
    double q = std::isnan(value) ? 0.0 : std::round(double(value) * scale);
    return static_cast<T>(std::clamp(q, -limit, limit));
}

// Writing multiplies by these and reading divides by them, so both ends need the same values.
constexpr float kMillimetres = 1000.0f;
constexpr float kCentimetres = 100.0f;
constexpr float kUnitI16 = 32767.0f;
constexpr float kUnitI8 = 127.0f;

// Writes 12 + 8 + 6 + 4 = 30 bytes, which with the 2-byte object id make up kSnapshotEntryBytes.
void WriteQuantised(Writer& w, const NetState& s) {
    for (float v : s.position) w.I32(Quantise<int32_t>(v, kMillimetres));
    for (float v : s.rotation) w.I16(Quantise<int16_t>(v, kUnitI16));
    for (float v : s.velocity) w.I16(Quantise<int16_t>(v, kCentimetres));
    for (float v : s.controls) w.I8(Quantise<int8_t>(v, kUnitI8));
}

bool ReadQuantised(Reader& r, NetState& s) {
    for (float& v : s.position) v = float(r.I32()) / kMillimetres;
    double norm = 0;
    for (float& v : s.rotation) {
        v = float(r.I16()) / kUnitI16;
        norm += double(v) * v;
    }
    for (float& v : s.velocity) v = float(r.I16()) / kCentimetres;
    for (float& v : s.controls) v = float(r.I8()) / kUnitI8;
    // The sum is the squared length, so the limit of 0.25 means a length of 0.5. A lone w of 0.4
    // gives 0.16 and is refused; 0.6 gives 0.36 and is scaled up to 1. Checking first also keeps
    // the division below away from zero.
    if (norm < 0.25) return false;  // no rotation at all: not a host's snapshot
    for (float& v : s.rotation) v = float(v / std::sqrt(norm));
    return true;
}

// Nothing is rounded or clamped here, so NaN and infinities reach the other end as they are.
void WriteFloats(Writer& w, const NetState& s) {
    for (float v : s.position) w.F32(v);
    for (float v : s.rotation) w.F32(v);
    for (float v : s.velocity) w.F32(v);
    for (float v : s.controls) w.F32(v);
}

void ReadFloats(Reader& r, NetState& s) {
    for (float& v : s.position) v = r.F32();
    for (float& v : s.rotation) v = r.F32();
    for (float& v : s.velocity) v = r.F32();
    for (float& v : s.controls) v = r.F32();
}

// Ends each successful parse. The zeros a short reader hands out never leave as a message, because
// running short is tested here before the result is returned.
Result<Message> Finish(Reader& r, Message m, const char* what) {
    if (r.ranShort()) return Fail(std::string(what) + " message cut short");
    if (r.left() != 0) return Fail(std::string(what) + " message has " + std::to_string(r.left()) + " bytes too many");
    return m;
}

}  // namespace

Result<Message> ParseMessage(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return Fail("empty message");
    // The limit is a full snapshot: 6 bytes of header plus 16 entries of 32, or 518.
    if (bytes.size() > kMaxMessageBytes) return Fail("message of " + std::to_string(bytes.size()) + " bytes is over the limit");
    Reader r(bytes);
    const uint8_t type = r.U8();
    // Type has a fixed underlying type, so casting any byte to it is defined; a value with no case
    // falls through to the failure at the end.
    switch (static_cast<Type>(type)) {
        case Type::Welcome: {
            WelcomeMsg m;
            m.player = r.U16();
            m.snapshotHz = r.U8();
            // A truncated message also reads a rate of 0, so it is left for Finish to report as
            // cut short.
            if (!r.ranShort() && m.snapshotHz == 0) return Fail("welcome message with no snapshot rate");
            return Finish(r, m, "welcome");
        }
        case Type::ObjectStart: {
            ObjectStartMsg m;
            m.object = r.U16();
            m.owner = r.U16();
            return Finish(r, m, "object start");
        }
        case Type::ObjectGone: {
            ObjectGoneMsg m;
            m.object = r.U16();
            return Finish(r, m, "object gone");
        }
        case Type::Snapshot: {
            SnapshotMsg m;
            m.tick = r.U32();
            const size_t count = r.U8();
            if (count > kMaxSnapshotObjects) return Fail("snapshot of " + std::to_string(count) + " objects is over the limit");
            // Both checks come before the resize, so the count alone cannot size the list: a count
            // of 2 needs exactly 64 bytes left. If the header itself was short, count and left()
            // are both 0, and Finish refuses the message.
            if (r.left() != count * kSnapshotEntryBytes) return Fail("snapshot size does not match its count");
            m.entries.resize(count);
            for (SnapshotEntry& e : m.entries) {
                e.object = r.U16();
                if (!ReadQuantised(r, e.state)) return Fail("snapshot entry with no rotation");
            }
            return Finish(r, std::move(m), "snapshot");
        }
        case Type::ClientState: {
            ClientStateMsg m;
            m.sequence = r.U32();
            m.object = r.U16();
            ReadFloats(r, m.state);
            return Finish(r, m, "client state");
        }
        case Type::Goodbye: {
            GoodbyeMsg m;
            const uint8_t reason = r.U8();
            // This relies on Idle being the highest reason; one added after it is refused until
            // the bound moves too.
            if (reason > static_cast<uint8_t>(EndReason::Idle)) return Fail("goodbye with unknown reason " + std::to_string(reason));
            m.reason = static_cast<EndReason>(reason);
            return Finish(r, m, "goodbye");
        }
    }
    return Fail("unknown message type " + std::to_string(type));
}

std::vector<uint8_t> EncodeMessage(const Message& message) {
    Writer w;
    std::visit(
        [&w](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, WelcomeMsg>) {
                w.U8(uint8_t(Type::Welcome));
                w.U16(m.player);
                w.U8(m.snapshotHz);
            } else if constexpr (std::is_same_v<M, ObjectStartMsg>) {
                w.U8(uint8_t(Type::ObjectStart));
                w.U16(m.object);
                w.U16(m.owner);
            } else if constexpr (std::is_same_v<M, ObjectGoneMsg>) {
                w.U8(uint8_t(Type::ObjectGone));
                w.U16(m.object);
            } else if constexpr (std::is_same_v<M, SnapshotMsg>) {
                w.U8(uint8_t(Type::Snapshot));
                w.U32(m.tick);
                // Entries past the sixteenth are left out without an error. The count written is
                // the clamped one, since the parser wants it to match the bytes that follow.
                const size_t count = std::min(m.entries.size(), kMaxSnapshotObjects);
                w.U8(static_cast<uint8_t>(count));
                for (size_t i = 0; i < count; ++i) {
                    w.U16(m.entries[i].object);
                    WriteQuantised(w, m.entries[i].state);
                }
            } else if constexpr (std::is_same_v<M, ClientStateMsg>) {
                w.U8(uint8_t(Type::ClientState));
                w.U32(m.sequence);
                w.U16(m.object);
                WriteFloats(w, m.state);
            } else {
                w.U8(uint8_t(Type::Goodbye));
                w.U8(static_cast<uint8_t>(m.reason));
            }
        },
        message);
    return w.Take();
}

const char* EndReasonText(EndReason reason) {
    switch (reason) {
        case EndReason::None: return "connection lost";
        case EndReason::HostStopped: return "the host stopped the game";
        case EndReason::VersionMismatch: return "protocol version mismatch";
        case EndReason::Full: return "the game is full";
        case EndReason::Abuse: return "disconnected for sending bad messages";
        case EndReason::Left: return "left the game";
        case EndReason::Idle: return "dropped for sending nothing";
    }
    // Reached for a value that names no enumerator, which the enum's uint8_t can still hold.
    return "connection lost";
}

}  // namespace torvex::net
