#include "platform/net/internal/enet_support.h"

#include <sys/socket.h>

#include <cerrno>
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

namespace {

/// Whether a datagram waits on `socket`; empty ones at its head are read and dropped.
bool DatagramWaiting(ENetSocket socket) {
    for (int dropped = 0; dropped < 4096; ++dropped) {
        char byte = 0;
        const ssize_t n = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0) return errno == EINTR;
        if (n > 0) return true;
        if (recv(socket, &byte, 1, MSG_DONTWAIT) < 0) return false;
    }
    return true;
}

}  // namespace

int ServiceHost(ENetHost* host, ENetEvent* event) {
    // Each round ENet reads at least one datagram (or an empty one stops it), so this ends.
    for (int round = 0; round < 1024; ++round) {
        if (!DatagramWaiting(host->socket) && round > 0) return 0;
        const int r = enet_host_service(host, event, 0);
        if (r != 0) return r;
    }
    return 0;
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
