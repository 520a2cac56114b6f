#pragma once
// What the server and the client share of ENet: the library's start, address text, the data
// words of connect and disconnect, and sending one message.

#include <enet/enet.h>

#include <string>

#include "platform/engine/result.h"
#include "platform/net/net_session.h"

namespace torvex::net::internal {

/// Starts ENet once for the process.
Status EnsureEnet();

std::string AddressText(const ENetAddress& address);

/// Channel 0 carries reliable control messages, channel 1 unreliable sequenced state.
constexpr enet_uint8 kControlChannel = 0;
constexpr enet_uint8 kStateChannel = 1;
constexpr size_t kChannels = 2;

/// The connect request's data: a tag, so a stray ENet program is told apart, and the version.
constexpr enet_uint32 kConnectTag = 0x54560000u;
inline enet_uint32 ConnectData(uint16_t version) { return kConnectTag | version; }

/// A disconnect's data: the reason, and the host's version for a mismatch.
inline enet_uint32 EndData(EndReason reason, uint16_t version = 0) {
    return static_cast<enet_uint32>(reason) | (enet_uint32(version) << 8);
}
inline EndReason EndDataReason(enet_uint32 data) {
    const auto r = static_cast<uint8_t>(data & 0xff);
    return r <= static_cast<uint8_t>(EndReason::Idle) ? static_cast<EndReason>(r) : EndReason::None;
}
inline uint16_t EndDataVersion(enet_uint32 data) { return static_cast<uint16_t>(data >> 8); }

/// What `host` has sent and received so far.
inline WireCounts Counts(const ENetHost& host) {
    return {host.totalSentData, host.totalReceivedData, host.totalSentPackets, host.totalReceivedPackets};
}

/// One enet_host_service() call that does not wait, past empty datagrams. ENet stops reading
/// its socket at a zero-byte datagram, so a stream of them would hold back every real one:
/// they are taken off the socket here first, and the library is asked again while datagrams
/// are still waiting. Returns as enet_host_service() does.
int ServiceHost(ENetHost* host, ENetEvent* event);

/// Queues one message to `peer`.
void Send(ENetPeer* peer, const Message& message, bool reliable);

}  // namespace torvex::net::internal
