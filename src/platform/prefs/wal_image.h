#pragma once
// A SQLite database as its readers see it, read without SQLite: the main file with the frames
// of every transaction committed to its write-ahead log laid over it. For a store that SQLite
// cannot open at all because it cannot write beside it (a full disk: a reader in WAL mode
// needs its shared-memory file), so that what was saved can still be read.

#include <optional>
#include <string>

namespace torvex {

/// The bytes of the database at `path` with its "-wal" applied (a missing or empty log: the
/// file as it is), marked as a database without a log. Nothing when the file cannot be read.
/// Frames after the last committed transaction, or with a bad checksum, are left out, as
/// SQLite leaves them.
std::optional<std::string> ReadDatabaseImage(const std::string& path);

}  // namespace torvex
