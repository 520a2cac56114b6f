/*
 * Filters a client's packets through checks that run from cheapest to most detailed, with all
 * running state kept in the caller's PeerRecord. Receive spends a token, parses, then checks type,
 * owner, sequence and values; the first failure goes to Drop, which raises the abuse score. Elapse
 * has to be called as time passes, or the tokens run out and the score never falls.
 */
#include "platform/net/host_guard.h"

#include <algorithm>
#include <cmath>

namespace torvex::net {

PeerRecord HostGuard::NewPeer(ObjectId object) const {
    PeerRecord p;
    p.object = object;
    p.tokens = limits_.messageBurst;
    return p;
}

std::string HostGuard::Judge(const NetState& s) const {
    auto finite = [](const auto& values) {
        return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
    };
    // This comes first because NaN compares false with everything and would slip through the
    // limits below.
    if (!finite(s.position) || !finite(s.rotation) || !finite(s.velocity) || !finite(s.controls)) return "a value that is not finite";
    for (float v : s.position)
        if (std::fabs(v) > limits_.maxPositionM) return "a position out of bounds";
    for (float v : s.velocity)
        if (std::fabs(v) > limits_.maxSpeedMS) return "a velocity out of bounds";
    double norm = 0;
    for (float v : s.rotation) norm += double(v) * v;
    if (std::fabs(std::sqrt(norm) - 1.0) > limits_.rotationNormSlack) return "a rotation that is not a unit quaternion";
    for (float v : s.controls)
        if (std::fabs(v) > 1.0f) return "a control out of [-1, 1]";
    return {};
}

Verdict HostGuard::Drop(PeerRecord& peer, std::string& why, std::string reason) const {
    ++peer.dropped;
    peer.abuse += 1.0;
    why = std::move(reason);
    // With the default limit of 40, the 41st bad message disconnects if no time passes between
    // them.
    return peer.abuse > limits_.abuseLimit ? Verdict::Disconnect : Verdict::Dropped;
}

Verdict HostGuard::Receive(PeerRecord& peer, std::span<const uint8_t> packet, NetState& accepted, std::string& why) const {
    if (peer.tokens < 1.0) return Drop(peer, why, "over the message rate");
    // Spent before parsing, so malformed packets use up the allowance too.
    peer.tokens -= 1.0;
    Result<Message> message = ParseMessage(packet);
    if (!message) return Drop(peer, why, message.error());
    const auto* state = std::get_if<ClientStateMsg>(&*message);
    if (!state) return Drop(peer, why, "a message only the host may send");
    if (state->object != peer.object) return Drop(peer, why, "the state of object " + std::to_string(state->object) + ", which it does not own");
    // anySequence lets a first message numbered 0 through; after 7, another 7 is refused.
    if (peer.anySequence && state->sequence <= peer.lastSequence) return Drop(peer, why, "an old or replayed sequence number");
    if (std::string bad = Judge(state->state); !bad.empty()) return Drop(peer, why, bad);
    // Recorded only once every check has passed, so a refused state does not move the sequence
    // forward.
    peer.anySequence = true;
    peer.lastSequence = state->sequence;
    accepted = state->state;
    return Verdict::Accepted;
}

void HostGuard::Elapse(PeerRecord& peer, double seconds) const {
    // At the defaults, an empty allowance is full again after 0.25 s (120 * 0.25 = 30).
    peer.tokens = std::min(limits_.messageBurst, peer.tokens + seconds * limits_.messagesPerSecond);
    peer.abuse = std::max(0.0, peer.abuse - seconds * limits_.abuseDecayPerSecond);
}

}  // namespace torvex::net
