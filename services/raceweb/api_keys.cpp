/*
 * Makes the text of new API keys and the digest kept in place of a key; both go through one helper
 * that turns a byte into two lowercase hex digits, and no state is kept between calls.
 */
#include "raceweb/api_keys.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace torvex::raceweb {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendHex(std::string& out, uint8_t b) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

}  // namespace

Result<std::string> NewApiKey() {
    std::array<uint8_t, 16> bytes{};
    std::size_t got = 0;
    // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from `got` until all 16 are filled.
    while (got < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(std::string("no random bytes for a key: ") + std::strerror(errno));
        got += static_cast<std::size_t>(n);
    }
    // Keeps the low four bits and fixes the high ones: 0xAB becomes 0x4B.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string key;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes give the groups 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10) key += '-';
        AppendHex(key, bytes[i]);
    }
    return key;
}

std::string HashApiKey(std::string_view key) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    // One-shot EVP digest; SHA-256 in the default provider cannot fail short of memory.
    if (EVP_Digest(key.data(), key.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) size = 0;
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) AppendHex(hex, digest[i]);
    return hex;
}

}  // namespace torvex::raceweb
