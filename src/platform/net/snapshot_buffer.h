#pragma once
// The last few snapshots of one object on a client, and its state at a time between them.

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/net/net_wire.h"

namespace torvex::net {

class SnapshotBuffer {
public:
    /// Keeps the state of host tick `tick`; older or repeated ticks are ignored.
    void Add(uint32_t tick, const NetState& state);
    /// The state at `tick` (fractional), interpolated between the two snapshots around it;
    /// before the first or after the last it holds that one. Empty before any snapshot.
    std::optional<NetState> At(double tick) const;
    std::optional<uint32_t> newestTick() const;

private:
    struct Entry {
        uint32_t tick;
        NetState state;
    };
    static constexpr size_t kKept = 8;
    std::deque<Entry> entries_;
};

/// Blends two states: positions, velocities and controls linearly, rotation the short way.
NetState Blend(const NetState& a, const NetState& b, float t);

}  // namespace torvex::net
