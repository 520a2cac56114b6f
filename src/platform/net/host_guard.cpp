/*
 * Decides whether a client's packet may update its car, using limits shared by all peers and a
 * PeerRecord the caller keeps for each one. Receive() runs the checks in order and stops at the
 * first failure, which Drop() counts as abuse. Elapse() has to be called as time passes: it
 * refills the message tokens, widens the distance a car may have moved and lets abuse fade.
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
    // This comes first because comparisons with NaN are false, so NaN would slip through the
    // limits below.
    if (!finite(s.position) || !finite(s.rotation) || !finite(s.velocity) || !finite(s.controls)) return "a value that is not finite";
    auto length = [](const std::array<float, 3>& v) {
        return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    };
    if (length(s.position) > limits_.maxPositionM) return "a position out of bounds";
    if (length(s.velocity) > limits_.maxSpeedMS) return "a speed no car reaches";
    double norm = 0;
    for (float v : s.rotation) norm += double(v) * v;
    if (std::fabs(std::sqrt(norm) - 1.0) > limits_.rotationNormSlack) return "a rotation that is not a unit quaternion";
    for (float v : s.controls)
        if (std::fabs(v) > 1.0f) return "a control out of [-1, 1]";
    return {};
}

std::string HostGuard::JudgeMove(const PeerRecord& peer, const NetState& s) const {
    // Without an accepted state there is nothing to measure from, so a peer's first position may
    // be anywhere within bounds.
    if (!peer.lastPosition) return {};
    const auto& a = *peer.lastPosition;
    const double dx = double(s.position[0]) - a[0], dy = double(s.position[1]) - a[1], dz = double(s.position[2]) - a[2];
    // Arrival times jitter: a state may come late after the one before it came early.
    const double reach = limits_.maxSpeedMS * (peer.sinceLast + limits_.lateSeconds) + limits_.moveSlackM;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > reach) return "a move farther than a car goes in the time";
    return {};
}

Verdict HostGuard::Drop(PeerRecord& peer, std::string& why, std::string reason) const {
    ++peer.dropped;
    peer.abuse += 1.0;
    why = std::move(reason);
    // The limit itself is still tolerated: with a limit of 3 and no decay, the fourth drop
    // disconnects.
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
    if (peer.anySequence && state->sequence <= peer.lastSequence) return Drop(peer, why, "an old or replayed sequence number");
    if (std::string bad = Judge(state->state); !bad.empty()) return Drop(peer, why, bad);
    if (std::string bad = JudgeMove(peer, state->state); !bad.empty()) return Drop(peer, why, bad);
    // The record moves on only after every check has passed. A dropped state leaves the sequence,
    // position and elapsed time as they were, so the next one is measured from the last accepted
    // state.
    peer.anySequence = true;
    peer.lastSequence = state->sequence;
    peer.lastPosition = state->state.position;
    peer.sinceLast = 0;
    accepted = state->state;
    return Verdict::Accepted;
}

void HostGuard::Elapse(PeerRecord& peer, double seconds) const {
    peer.tokens = std::min(limits_.messageBurst, peer.tokens + seconds * limits_.messagesPerSecond);
    peer.sinceLast += seconds;
    // Stopping at zero keeps quiet time from building credit against later drops.
    peer.abuse = std::max(0.0, peer.abuse - seconds * limits_.abuseDecayPerSecond);
}

}  // namespace torvex::net
