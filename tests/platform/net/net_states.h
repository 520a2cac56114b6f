#pragma once
// States and client-state bytes for the host's checks.

#include <vector>

#include "platform/net/net_wire.h"

namespace torvex::net::test {

inline NetState At(float x) {
    NetState s;
    s.position = {x, 0, 0};
    return s;
}

inline std::vector<uint8_t> StateBytes(uint32_t sequence, ObjectId object, const NetState& s) {
    return EncodeMessage(ClientStateMsg{sequence, object, s});
}

}  // namespace torvex::net::test
