// The host reads every packet a client sends with HostGuard: ParseMessage, then the checks on
// the parsed message. The input is a run of packets, each a length byte and its bytes, from one
// peer owning object 1. Nothing may crash, a taken state must pass the checks, the sequence may
// only move forward, and whatever parses must encode and parse again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/net/host_guard.h"
#include "platform/net/net_wire.h"

using namespace torvex::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> all(data, size);
    if (auto whole = ParseMessage(all)) {
        if (!ParseMessage(EncodeMessage(*whole))) std::abort();
    }
    HostGuard guard;
    PeerRecord peer = guard.NewPeer(1);
    size_t at = 0;
    uint64_t taken = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        const std::span<const uint8_t> packet = all.subspan(at + 1, length);
        at += 1 + length;
        const bool hadSequence = peer.anySequence;
        const uint32_t before = peer.lastSequence;
        NetState state;
        std::string why;
        const Verdict v = guard.Receive(peer, packet, state, why);
        if (v == Verdict::Accepted) {
            ++taken;
            if (!guard.Judge(state).empty()) std::abort();
            if (hadSequence && peer.lastSequence <= before) std::abort();
        } else if (why.empty() || peer.lastSequence != before) {
            std::abort();
        }
        if (v == Verdict::Disconnect) break;
        guard.Elapse(peer, 1.0 / 60);
    }
    if (taken + peer.dropped > size) std::abort();
    return 0;
}
