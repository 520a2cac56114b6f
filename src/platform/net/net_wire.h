#pragma once
// The game's own wire format for networked objects: little-endian, explicit sizes, every read
// bounds-checked. Free of ENet, so it can be fuzzed on its own.
//
// Every message starts with one type byte. Sizes in bytes:
//   Welcome      1 + 2 player + 1 snapshot rate (Hz)                                   = 4
//   ObjectStart  1 + 2 object + 2 owner                                                = 5
//   ObjectGone   1 + 2 object                                                          = 3
//   Snapshot     1 + 4 tick + 1 count + count x 32 (object 2, position 3 x i32 mm,
//                rotation 4 x i16 / 32767, velocity 3 x i16 cm/s, controls 4 x i8 / 127)
//   ClientState  1 + 4 sequence + 2 object + 14 x f32 (position, rotation, velocity,
//                controls)                                                             = 63
//   Goodbye      1 + 1 reason                                                          = 2

#include <array>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "platform/engine/result.h"

namespace torvex::net {

using ObjectId = uint16_t;
using PlayerId = uint16_t;

/// The version both ends must speak; carried in the connect request.
constexpr uint16_t kProtocolVersion = 1;
/// Most objects one snapshot carries (and so most players in a game).
constexpr size_t kMaxSnapshotObjects = 16;
constexpr size_t kSnapshotEntryBytes = 32;
constexpr size_t kClientStateBytes = 63;
constexpr size_t kMaxMessageBytes = 1 + 4 + 1 + kMaxSnapshotObjects * kSnapshotEntryBytes;
/// What ENet itself accepts in one packet; between the two, the host counts the sender.
constexpr size_t kMaxPacketBytes = 4096;

/// One networked object's state: a fixed-size record, the same for every kind of object.
struct NetState {
    std::array<float, 3> position{};            ///< (m)
    std::array<float, 4> rotation{0, 0, 0, 1};  ///< unit quaternion x, y, z, w
    std::array<float, 3> velocity{};            ///< (m/s)
    std::array<float, 4> controls{};            ///< the owner's inputs, each in [-1, 1]
};

/// Why a connection ended; travels in ENet's disconnect data and in Goodbye.
enum class EndReason : uint8_t {
    None = 0,
    HostStopped = 1,
    VersionMismatch = 2,
    Full = 3,
    Abuse = 4,
    Left = 5,
    Idle = 6,  ///< sent no state of its car for too long
};

struct WelcomeMsg {
    PlayerId player = 0;
    uint8_t snapshotHz = 0;
};
struct ObjectStartMsg {
    ObjectId object = 0;
    PlayerId owner = 0;
};
struct ObjectGoneMsg {
    ObjectId object = 0;
};
struct SnapshotEntry {
    ObjectId object = 0;
    NetState state;
};
struct SnapshotMsg {
    uint32_t tick = 0;
    std::vector<SnapshotEntry> entries;  ///< at most kMaxSnapshotObjects
};
struct ClientStateMsg {
    uint32_t sequence = 0;
    ObjectId object = 0;
    NetState state;
};
struct GoodbyeMsg {
    EndReason reason = EndReason::None;
};

using Message = std::variant<WelcomeMsg, ObjectStartMsg, ObjectGoneMsg, SnapshotMsg, ClientStateMsg, GoodbyeMsg>;

/// Reads one whole message; a short, long or unknown one fails with the reason. A snapshot's
/// quantised values come back as floats (rotation normalised); a client state's floats come
/// back exactly as sent, finite or not: judging them is the host's job (HostGuard).
Result<Message> ParseMessage(std::span<const uint8_t> bytes);

/// The bytes of a message. Snapshot values outside what the quantised fields hold are clamped.
std::vector<uint8_t> EncodeMessage(const Message& message);

/// Text for an end reason, for the log and the headless report.
const char* EndReasonText(EndReason reason);

}  // namespace torvex::net
