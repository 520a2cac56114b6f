/*
 * Picks one IPv4 address of this machine to show to other players. The system's interface list is
 * first turned into plain name and address pairs, and the choice is a separate pass over those
 * pairs that depends on nothing but its argument. The host name is looked up only when that pass
 * finds nothing.
 */
#include "platform/net/local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <array>

namespace torvex::net {
namespace {

std::optional<in_addr_t> Parse(const std::string& dotted) {
    in_addr parsed{};
    if (inet_pton(AF_INET, dotted.c_str(), &parsed) != 1) return std::nullopt;
    return ntohl(parsed.s_addr);
}

std::string Dotted(const sockaddr* address) {
    std::array<char, INET_ADDRSTRLEN> text{};
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    if (!inet_ntop(AF_INET, &v4->sin_addr, text.data(), text.size())) return {};
    return text.data();
}

}  // namespace

std::optional<std::string> ChooseLocalAddress(const std::vector<InterfaceAddress>& addresses) {
    std::optional<std::string> linkLocal;
    for (const InterfaceAddress& a : addresses) {
        std::optional<in_addr_t> ip = Parse(a.address);
        if (!ip || *ip == 0 || (*ip >> 24) == 127) continue;
        if ((*ip >> 16) == 0xa9fe) {
            if (!linkLocal) linkLocal = a.address;
            continue;
        }
        return a.address;
    }
    return linkLocal;
}

std::vector<InterfaceAddress> InterfaceAddresses() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        // ifa_addr is null for an interface without an address, so it is tested before the family
        // is read.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
        out.push_back({i->ifa_name ? i->ifa_name : "", Dotted(i->ifa_addr)});
    }
    freeifaddrs(list);
    return out;
}

std::optional<std::string> HostNameAddress() {
    std::array<char, 256> name{};
    // One byte is held back so the zeroed array still ends in a terminator when the name fills it.
    if (gethostname(name.data(), name.size() - 1) != 0) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.data(), nullptr, &hints, &found) != 0) return std::nullopt;
    std::optional<std::string> out;
    for (const addrinfo* a = found; a && !out; a = a->ai_next)
        if (a->ai_family == AF_INET) out = Dotted(a->ai_addr);
    freeaddrinfo(found);
    return out;
}

std::optional<std::string> LocalAddress() {
    if (auto chosen = ChooseLocalAddress(InterfaceAddresses())) return chosen;
    return HostNameAddress();
}

}  // namespace torvex::net
