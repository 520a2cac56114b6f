#pragma once
// A scratch file of the fuzzing process's own, for targets whose outside input is a file: in
// memory (/dev/shm) where there is one, so a million inputs cost no disk.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace torvex::fuzz {

/// A folder of this process's own, made on first use and removed when the process exits.
inline const std::filesystem::path& ScratchDir() {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            std::error_code ec;
            const bool shm = std::filesystem::is_directory("/dev/shm", ec);
            path = (shm ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
                   ("torvex-fuzz-" + std::to_string(::getpid()));
            std::filesystem::create_directories(path);
        }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

/// Writes `size` bytes to `path`, replacing what was there.
inline void WriteScratch(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

/// Removes everything in ScratchDir().
inline void ClearScratch() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchDir(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace torvex::fuzz
