#pragma once
// The host's checks on what a client sends: only its own object's state, finite and within
// bounds, no farther from the state before than a car can go in the time between, sequence
// numbers moving forward, at a bounded rate. Free of ENet (fuzzed).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/net/net_wire.h"

namespace torvex::net {

struct GuardLimits {
    float maxPositionM = 20000.0f;      ///< (m) from the origin: far past any circuit
    float maxSpeedMS = 120.0f;          ///< (m/s) the car's speed; a racing car tops out near 100
    double lateSeconds = 0.5;           ///< (s) how much later than the one before a state may arrive
    float moveSlackM = 10.0f;           ///< (m) a move allowed beyond what the speed explains
    float rotationNormSlack = 0.05f;    ///< how far |q| may be from 1
    double messagesPerSecond = 120.0;   ///< steady rate allowed per peer
    double messageBurst = 30.0;         ///< messages allowed at once above it
    double abuseLimit = 40.0;           ///< bad messages (decaying) before a disconnect
    double abuseDecayPerSecond = 10.0;  ///< how fast past bad messages are forgiven
};

/// What the host knows of one connected peer.
struct PeerRecord {
    ObjectId object = 0;  ///< the one object this peer may move
    bool anySequence = false;
    uint32_t lastSequence = 0;
    std::optional<std::array<float, 3>> lastPosition;  ///< (m) of the last state taken
    double sinceLast = 0;  ///< (s) since the last state taken
    uint64_t dropped = 0;  ///< messages refused, for the report
    double tokens = 0;     ///< rate allowance left
    double abuse = 0;      ///< recent bad messages, decaying
};

enum class Verdict { Accepted, Dropped, Disconnect };

class HostGuard {
public:
    explicit HostGuard(GuardLimits limits = {}) : limits_(limits) {}

    PeerRecord NewPeer(ObjectId object) const;
    /// Judges one packet from `peer`. Accepted: `accepted` holds the object's new state.
    /// Dropped: counted on the peer, `why` says why. Disconnect: the peer keeps sending bad ones.
    Verdict Receive(PeerRecord& peer, std::span<const uint8_t> packet, NetState& accepted, std::string& why) const;
    /// Time passing: the rate allowance refills and past bad messages are forgiven.
    void Elapse(PeerRecord& peer, double seconds) const;

    /// Why a state cannot be taken, or empty when it can.
    std::string Judge(const NetState& state) const;
    /// Why `state` cannot follow what `peer` sent before, or empty when it can.
    std::string JudgeMove(const PeerRecord& peer, const NetState& state) const;

private:
    Verdict Drop(PeerRecord& peer, std::string& why, std::string reason) const;
    GuardLimits limits_;
};

}  // namespace torvex::net
