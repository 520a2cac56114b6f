/*
 * Rebuilds a SQLite database in memory by replaying its write-ahead log over a copy of the main
 * file, writing nothing to disk. The log header is checked first, then frames are taken in file
 * order until one fails a test. Pages collect in a pending copy, which becomes the result only at
 * a frame that ends a transaction. The checksum runs on from header to last frame, so frames
 * cannot be skipped or reordered.
 */
#include "platform/prefs/wal_image.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace torvex {
namespace {

// The write-ahead log's layout, as SQLite documents its file format.
constexpr size_t kWalHeaderBytes = 32;
constexpr size_t kFrameHeaderBytes = 24;
constexpr std::uint32_t kWalMagic = 0x377f0682;  // the lowest bit set: checksums over big-endian words

std::optional<std::string> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t BigEndian(const std::string& bytes, size_t at) {
    auto b = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

/// SQLite's running checksum over `size` bytes (a multiple of 8) from `at`.
void Checksum(const std::string& bytes, size_t at, size_t size, bool bigEndian, std::uint32_t& s1, std::uint32_t& s2) {
    for (size_t i = at; i + 8 <= at + size; i += 8) {
        std::uint32_t x0 = BigEndian(bytes, i), x1 = BigEndian(bytes, i + 4);
        if (!bigEndian) {
            x0 = __builtin_bswap32(x0);
            x1 = __builtin_bswap32(x1);
        }
        s1 += x0 + s2;
        s2 += x1 + s1;
    }
}

}  // namespace

std::optional<std::string> ReadDatabaseImage(const std::string& path) {
    std::optional<std::string> image = ReadAll(path);
    if (!image) return std::nullopt;
    const std::string wal = ReadAll(path + "-wal").value_or("");
    // Masking the lowest bit accepts both magic values; that bit then picks the word order for
    // checksums only, as the header fields are big-endian either way.
    if (wal.size() >= kWalHeaderBytes && (BigEndian(wal, 0) & ~1u) == kWalMagic) {
        const bool bigEndian = (BigEndian(wal, 0) & 1u) != 0;
        const std::uint32_t pageSize = BigEndian(wal, 8);
        std::uint32_t s1 = 0, s2 = 0;
        Checksum(wal, 0, 24, bigEndian, s1, s2);
        const bool headerSound = pageSize >= 512 && pageSize <= 65536 && (pageSize & (pageSize - 1)) == 0 &&
                                 s1 == BigEndian(wal, 24) && s2 == BigEndian(wal, 28);
        std::string pending = *image;  // the image with the frames of the transaction under way
        for (size_t at = kWalHeaderBytes; headerSound && at + kFrameHeaderBytes + pageSize <= wal.size();
             at += kFrameHeaderBytes + pageSize) {
            // Both salts must match the log header's. SQLite restarts a log by overwriting it from
            // the front, so frames of an earlier round may still follow.
            if (BigEndian(wal, at + 8) != BigEndian(wal, 16) || BigEndian(wal, at + 12) != BigEndian(wal, 20)) break;
            // The sum covers the frame header's first 8 bytes and the page, leaving out the salts
            // and the stored checksum.
            Checksum(wal, at, 8, bigEndian, s1, s2);
            Checksum(wal, at + kFrameHeaderBytes, pageSize, bigEndian, s1, s2);
            if (s1 != BigEndian(wal, at + 16) || s2 != BigEndian(wal, at + 20)) break;
            const std::uint32_t page = BigEndian(wal, at), pagesAfterCommit = BigEndian(wal, at + 4);
            if (page == 0) break;
            // Pages count from 1: with 4096-byte pages, page 3 starts at 8192 and the image must
            // reach 12288.
            const size_t offset = size_t(page - 1) * pageSize;
            if (pending.size() < offset + pageSize) pending.resize(offset + pageSize, '\0');
            pending.replace(offset, pageSize, wal, at + kFrameHeaderBytes, pageSize);
            // Nonzero only on a commit frame, where it gives the database size in pages, so this
            // may also shrink the image.
            if (pagesAfterCommit != 0) {
                pending.resize(size_t(pagesAfterCommit) * pageSize, '\0');
                *image = pending;
            }
        }
    }
    // Bytes 18 and 19 say WAL (2); the image has no log of its own to go with it.
    if (image->size() >= 100 && (*image)[18] == 2) (*image)[18] = (*image)[19] = 1;
    return image;
}

}  // namespace torvex
