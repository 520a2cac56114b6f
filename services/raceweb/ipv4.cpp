/*
 * Reads IPv4 text into a number with the first part in the top byte, so that network tests become
 * shifts and compares.
 */
#include "raceweb/ipv4.h"

namespace torvex::raceweb {

std::optional<uint32_t> ParseIpv4(std::string_view text) {
    uint32_t address = 0;
    std::size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') return std::nullopt;
            ++i;
        }
        std::size_t start = i;
        uint32_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3)
            value = value * 10 + static_cast<uint32_t>(text[i++] - '0');
        std::size_t digits = i - start;
        // The digit loop stops after three, so "1234" fails at the next '.' or at the end check.
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return std::nullopt;
        address = address << 8 | value;
    }
    if (i != text.size()) return std::nullopt;
    return address;
}

bool IsLocalIpv4(uint32_t a) {
    // Shifting by 20 keeps 12 bits: 172 << 4 | 1 is 0xAC1, which covers 172.16 to 172.31.
    return (a >> 24) == 127 || (a >> 24) == 10 || (a >> 20) == (172u << 4 | 1u) || (a >> 16) == (192u << 8 | 168u);
}

bool MayRegister(std::string_view caller, uint32_t registered) {
    std::optional<uint32_t> own = ParseIpv4(caller);
    if (!own) return false;  // an IPv6 caller has no IPv4 of its own to register
    if (*own == registered) return true;
    return IsLocalIpv4(*own) && IsLocalIpv4(registered);
}

}  // namespace torvex::raceweb
