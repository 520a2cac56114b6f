/*
 * Turns bytes into padded base64 text and back, three bytes to four digits, by packing each group
 * into the low 24 bits of an integer. The alphabet is held twice, as a table for encoding and as
 * ranges for decoding, so the two must change together.
 */
#include "platform/engine/base64.h"

#include <algorithm>
#include <cstdint>

namespace torvex {
namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<uint8_t>(bytes[i + k]) : 0u);
        // n bytes fill n + 1 digits and '=' takes the rest. The single byte "M" (0x4D) gives group
        // 0x4D0000, whose top digits are 19 and 16: "TQ==".
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[group >> (18 - 6 * k) & 63] : '=';
    }
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int pad = 0;
        if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // '=' counts as zero only as padding of the last group; elsewhere Value gives -1 and
            // the whole text is refused.
            int v = k >= 4 - static_cast<std::size_t>(pad) ? 0 : Value(text[i + k]);
            if (v < 0) return std::nullopt;
            group = group << 6 | static_cast<uint32_t>(v);
        }
        out += static_cast<char>(group >> 16 & 0xff);
        if (pad < 2) out += static_cast<char>(group >> 8 & 0xff);
        if (pad < 1) out += static_cast<char>(group & 0xff);
    }
    return out;
}

}  // namespace torvex
