#pragma once
// The address other players on the same network join this machine by.
//
// The host name's own addresses are no use for that on a usual Debian install: it resolves to
// 127.0.1.1. The interfaces' addresses come first, the host name's only when no interface has
// one worth showing.

#include <optional>
#include <string>
#include <vector>

namespace torvex::net {

/// One IPv4 address of one network interface, dotted.
struct InterfaceAddress {
    std::string name;     ///< "eth0", "wlan0", "lo"
    std::string address;  ///< "192.168.1.20"
};

/// The first address others can reach, in the order given: loopback (127/8), unspecified
/// (0.0.0.0) and anything not dotted IPv4 are passed over, and a link-local one (169.254/16)
/// counts only when nothing else is left. Nothing when no address qualifies.
std::optional<std::string> ChooseLocalAddress(const std::vector<InterfaceAddress>& addresses);

/// The IPv4 addresses of the machine's interfaces that are up, in the system's order.
std::vector<InterfaceAddress> InterfaceAddresses();
/// The first IPv4 address the machine's own host name resolves to; nothing without one.
std::optional<std::string> HostNameAddress();
/// ChooseLocalAddress over InterfaceAddresses(), else HostNameAddress().
std::optional<std::string> LocalAddress();

}  // namespace torvex::net
