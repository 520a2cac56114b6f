#pragma once
// IPv4 addresses as the server list holds them, and which ones a caller may register.

#include <cstdint>
#include <optional>
#include <string_view>

namespace torvex::raceweb {

/// A strict dotted quad: four decimal parts 0..255, no sign, no leading zero, no spaces.
/// Nothing for anything else (hex, octal, fewer parts, IPv6).
std::optional<uint32_t> ParseIpv4(std::string_view text);

/// Loopback (127/8) or a private network (10/8, 172.16/12, 192.168/16).
bool IsLocalIpv4(uint32_t address);

/// Whether a caller at `caller` (its socket's address as text, IPv4 or IPv6) may register a
/// server at `registered`: only its own address, except that a caller on loopback or a private
/// network may register any loopback or private address (LAN play).
bool MayRegister(std::string_view caller, uint32_t registered);

}  // namespace torvex::raceweb
