#pragma once
// Checks over bytes: FNV-1a 64 (fast, for telling contents apart: state hashes, a file's
// identity) and CRC-32 (the IEEE polynomial of zlib and PNG, for telling a damaged file).
// Neither is a defence against a forger.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace torvex {

class Fnv1a64 {
public:
    void Add(const void* data, size_t size) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
    }
    void Add(std::string_view bytes) { Add(bytes.data(), bytes.size()); }
    uint64_t value() const { return h_; }

private:
    uint64_t h_ = 1469598103934665603ull;
};

inline uint64_t HashBytes(std::string_view bytes) {
    Fnv1a64 h;
    h.Add(bytes);
    return h.value();
}

uint32_t Crc32(std::string_view bytes);

}  // namespace torvex
