/*
 * Walks UTF-8 one code point at a time to validate and count, and escapes byte by byte for HTML
 * and logs. NextCodePoint moves the index past a sequence only when it is well formed, and its two
 * callers stop at the first failure.
 */
#include "raceweb/text.h"

#include <cstdint>

namespace torvex::raceweb {
namespace {

/// Decodes the code point at `text[i]`, advancing `i`; nothing when the bytes there are not
/// well-formed UTF-8.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
    uint8_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t extra = 0;
    // `min` is the smallest code point that needs this many bytes; a smaller result means an
    // overlong form.
    char32_t cp = 0, min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // Keeps the loop below inside the text: a three-byte lead with one byte after it has 2 bytes
    // left, and 2 <= 2 is refused.
    if (text.size() - i <= extra) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // The bytes E2 82 AC give 0x20AC and pass; C0 AF gives 0x2F, below its `min` of 0x80, and is
    // refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += extra + 1;
    return cp;
}

}  // namespace

bool ValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();)
        if (!NextCodePoint(text, i)) return false;
    return true;
}

std::optional<std::size_t> PrintableLength(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        std::optional<char32_t> cp = NextCodePoint(text, i);
        if (!cp || *cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) return std::nullopt;
    }
    return count;
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Working on bytes cannot split a character, as every byte of a multi-byte UTF-8 sequence is
    // 0x80 or above.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string LogSafe(std::string_view text, std::size_t limit) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        auto b = static_cast<uint8_t>(text[i]);
        // The backslash is escaped as well, so a client's literal \x0a cannot be mistaken for an
        // escaped newline.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

}  // namespace torvex::raceweb
