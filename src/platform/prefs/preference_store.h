#pragma once
// The game's persistent key-value store of ints, floats and strings.
//
// Reads never fail: an absent key, or a key stored with another type, reads as 0, 0.0f or "".
// Every write is committed before it returns, so a crash or kill right after loses nothing
// already written. Each value carries a checksum, since SQLite's own checks cannot see a bit
// flipped inside one. A damaged or foreign store file is moved aside (never deleted) and a
// fresh store takes its place, with the values still sound; the one log line says where the
// old file went. A file that cannot be
// used at all (a folder in the way, no permission, read-only) fails the open: the caller says
// so, rather than play on and lose what the player does.
//
// Reads are answered from memory while no connection has committed to the file since, which
// costs no system call; a write from another handle or process is seen by the very next read.
//
// Main thread only: one store object must not be used from two threads at once. Two processes
// (the game and `torvex-sim prefs`) may open the same file.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/result.h"

namespace torvex {

enum class PrefType { Int, Float, String };

/// "int", "float" or "string".
std::string_view PrefTypeName(PrefType type);
/// The inverse of PrefTypeName; nothing for any other text.
std::optional<PrefType> ParsePrefType(std::string_view name);

/// One stored key with its value; the variant's alternative is its type.
struct PrefEntry {
    std::string key;
    std::variant<std::int32_t, float, std::string> value;

    PrefType type() const { return static_cast<PrefType>(value.index()); }
};

class PreferenceStore {
public:
    /// DataDir() + "/prefs.db": the player's own store.
    static std::string DefaultPath();

    /// Opens the store file at `path`, creating it when missing (and its folder, for the
    /// DefaultPath() only); a damaged or foreign file (another program's database), or one with
    /// a value that does not match its checksum, is moved aside and a fresh store takes its
    /// place, with every value of the old one still sound. Fails, with one line naming the file and the reason, when no usable file can be
    /// had there, for anything but a regular file at the path (a device, a pipe, a folder),
    /// and for an empty path.
    static Result<PreferenceStore> Open(const std::string& path);
    /// A store that lives only as long as the object, with the same behaviour (tests).
    static PreferenceStore InMemory();

    PreferenceStore(PreferenceStore&&) noexcept;
    PreferenceStore& operator=(PreferenceStore&&) noexcept;
    ~PreferenceStore();

    std::int32_t GetInt(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    std::string GetString(std::string_view key) const;
    /// True when `key` holds a value of any type.
    bool HasKey(std::string_view key) const;

    // Writes create or overwrite the key, whatever type it held. True once committed; false
    // (with a log line) when the write could not be stored, or for a NaN or infinite float.
    bool SetInt(std::string_view key, std::int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    /// True once the key is gone (also when it was never there).
    bool DeleteKey(std::string_view key);
    /// Erases every key: the state of a fresh install.
    bool DeleteAll();

    /// The key with its type and value; nothing when absent.
    std::optional<PrefEntry> Find(std::string_view key) const;
    /// Every stored key with its type and value, in byte order of the keys.
    std::vector<PrefEntry> Entries() const;

    /// The file the store was opened on (kept when it fell back to memory), or ":memory:".
    const std::string& path() const;
    /// False for an in-memory store, and for a file store that was damaged in use and could not
    /// be replaced (it keeps what follows in memory then).
    bool persistent() const;

private:
    struct Impl;
    explicit PreferenceStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// The int under `key`; nothing when it is absent, or when it holds another type, which the
/// log then says, naming `reader` (the part of the game that reads it): a hand-edited or
/// damaged store.
std::optional<std::int32_t> StoredInt(const PreferenceStore& store, std::string_view key, std::string_view reader);

}  // namespace torvex
