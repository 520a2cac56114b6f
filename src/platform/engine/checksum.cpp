/*
 * Computes CRC-32 a byte at a time from a table built at compile time, low bit first: hence the
 * right shifts and the reflected polynomial.
 */
#include "platform/engine/checksum.h"

#include <array>

namespace torvex {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
    // With both inversions, empty input gives 0.
    return c ^ 0xFFFFFFFFu;
}

}  // namespace torvex
