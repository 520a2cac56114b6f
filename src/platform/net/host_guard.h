#pragma once
// The host's checks on what a client sends: only its own object's state, finite and within
// bounds, sequence numbers moving forward, at a bounded rate. Free of ENet (fuzzed).

#include <cstdint>
#include <span>
#include <string>

#include "platform/net/net_wire.h"

namespace torvex::net {

struct GuardLimits {
    float maxPositionM = 100000.0f;     ///< (m) from the origin, per axis
    float maxSpeedMS = 200.0f;          ///< (m/s) per axis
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

private:
    Verdict Drop(PeerRecord& peer, std::string& why, std::string reason) const;
    GuardLimits limits_;
};

}  // namespace torvex::net
