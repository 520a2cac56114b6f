/*
 * Keeps one object's recent snapshots in strictly rising tick order, which Add enforces and At
 * relies on to find the pair around a tick and Blend them.
 */
#include "platform/net/snapshot_buffer.h"

#include <cmath>

namespace torvex::net {

NetState Blend(const NetState& a, const NetState& b, float t) {
    NetState out;
    for (size_t i = 0; i < 3; ++i) {
        out.position[i] = a.position[i] + (b.position[i] - a.position[i]) * t;
        out.velocity[i] = a.velocity[i] + (b.velocity[i] - a.velocity[i]) * t;
    }
    for (size_t i = 0; i < 4; ++i) out.controls[i] = a.controls[i] + (b.controls[i] - a.controls[i]) * t;
    float dot = 0;
    for (size_t i = 0; i < 4; ++i) dot += a.rotation[i] * b.rotation[i];
    // q and -q are the same rotation; flipping b when the dot product is negative blends along the
    // shorter arc.
    const float sign = dot < 0 ? -1.0f : 1.0f;
    float norm = 0;
    for (size_t i = 0; i < 4; ++i) {
        out.rotation[i] = a.rotation[i] + (sign * b.rotation[i] - a.rotation[i]) * t;
        norm += out.rotation[i] * out.rotation[i];
    }
    norm = std::sqrt(norm);
    // A blend that nearly cancels out has no direction to normalise, so a's rotation stands in.
    if (norm > 1e-6f)
        for (float& v : out.rotation) v /= norm;
    else
        out.rotation = a.rotation;
    return out;
}

void SnapshotBuffer::Add(uint32_t tick, const NetState& state) {
    if (!entries_.empty() && tick <= entries_.back().tick) return;
    entries_.push_back({tick, state});
    if (entries_.size() > kKept) entries_.pop_front();
}

std::optional<NetState> SnapshotBuffer::At(double tick) const {
    if (entries_.empty()) return std::nullopt;
    if (tick <= entries_.front().tick) return entries_.front().state;
    for (size_t i = 1; i < entries_.size(); ++i) {
        const Entry& a = entries_[i - 1];
        const Entry& b = entries_[i];
        // Ticks differ strictly, so the divisor is never 0; tick 11 between 10 and 14 gives t =
        // 0.25.
        if (tick <= b.tick) return Blend(a.state, b.state, float((tick - a.tick) / double(b.tick - a.tick)));
    }
    return entries_.back().state;
}

std::optional<uint32_t> SnapshotBuffer::newestTick() const {
    if (entries_.empty()) return std::nullopt;
    return entries_.back().tick;
}

}  // namespace torvex::net
