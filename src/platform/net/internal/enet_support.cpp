/*
 * Starts ENet on first need, formats addresses and turns a message into a packet queued on the
 * channel that matches its reliability.
 */
#include "platform/net/internal/enet_support.h"

#include <cstdlib>

namespace torvex::net::internal {

Status EnsureEnet() {
    // Runs once; a failure is remembered too, so later calls fail without retrying.
    static const bool started = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    if (!started) return Fail("the network library could not start");
    return {};
}

std::string AddressText(const ENetAddress& address) {
    char ip[64] = {};
    if (enet_address_get_host_ip(&address, ip, sizeof ip) != 0) return "?:" + std::to_string(address.port);
    return std::string(ip) + ":" + std::to_string(address.port);
}

void Send(ENetPeer* peer, const Message& message, bool reliable) {
    std::vector<uint8_t> bytes = EncodeMessage(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return;
    // ENet owns the packet only when queuing succeeds; otherwise it must be destroyed here or it
    // leaks.
    if (enet_peer_send(peer, reliable ? kControlChannel : kStateChannel, packet) != 0) enet_packet_destroy(packet);
}

}  // namespace torvex::net::internal
