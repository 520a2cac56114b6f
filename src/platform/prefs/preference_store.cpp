#include "platform/prefs/preference_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>

#include "platform/engine/checksum.h"
#include "platform/engine/log.h"
#include "platform/engine/paths.h"
#include "platform/prefs/wal_image.h"

namespace torvex {
namespace {

constexpr const char* kMemoryPath = ":memory:";

// One row per key. `value` has no declared type so SQLite keeps exactly what is bound (a
// declared type would turn the string "12" into an integer). The CHECKs keep a file edited by
// hand from holding a value the game could not read back. `sum` is the row's CRC-32
// (RowSum): SQLite's own checks see a damaged page, never a flipped bit inside a value. Files
// from before it have no such column; it is added, and their rows summed, when they are opened.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " value NOT NULL,"
    " sum INTEGER,"
    " CHECK ((type = 'int' AND typeof(value) = 'integer'"
    "         AND value BETWEEN -2147483648 AND 2147483647)"
    "     OR (type = 'float' AND typeof(value) = 'real')"
    "     OR (type = 'string' AND typeof(value) = 'text'))"
    ") WITHOUT ROWID";

enum Statement { kGet, kPut, kDelete, kDeleteAll, kList, kDataVersion, kStatementCount };

constexpr std::array<const char*, kStatementCount> kStatementSql = {
    "SELECT key, type, value, sum FROM prefs WHERE key = ?1",
    "INSERT INTO prefs (key, type, value, sum) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value, sum = excluded.sum",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
    "SELECT key, type, value, sum FROM prefs ORDER BY key",
    "PRAGMA data_version",
};

// The same for a file without the sum column that cannot be written (no room on the disk):
// its rows are read unchecked.
constexpr std::array<const char*, kStatementCount> kUnsummedSql = {
    "SELECT key, type, value, NULL FROM prefs WHERE key = ?1",
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value",
    "DELETE FROM prefs WHERE key = ?1",
    "DELETE FROM prefs",
    "SELECT key, type, value, NULL FROM prefs ORDER BY key",
    "PRAGMA data_version",
};

// The columns of a row as kGet and kList give them.
constexpr int kKeyColumn = 0, kTypeColumn = 1, kValueColumn = 2, kSumColumn = 3;

using Value = std::variant<std::int32_t, float, std::string>;

// Failures of the disk under a file, not of the file: no room left, a write refused.
bool IsDiskFailure(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_IOERR || primary == SQLITE_FULL;
}

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Setting up a file that opened for writing: an SQL error in its schema (a table's CHECK
// calling a function SQLite lacks), or a plain read-only refusal (its header asks for a newer
// SQLite to write it), means a file that is not a store we can use, not a folder we cannot.
// A read-only folder or file system gives an extended code or is caught before.
bool IsUnusableFile(int rc) { return IsDamage(rc) || (rc & 0xff) == SQLITE_ERROR || rc == SQLITE_READONLY; }

// Keys come from outside (the prefs command): keep each log entry on one short line.
std::string Printable(std::string_view text) {
    constexpr size_t kMax = 80;
    std::string out;
    for (char c : text.substr(0, kMax)) {
        auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (text.size() > kMax) out += "...";
    return out;
}

bool Taken(const std::string& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// What stands at a store's path when it is neither a regular file nor nothing at all.
const char* NotAFile(std::filesystem::file_type type) {
    using enum std::filesystem::file_type;
    switch (type) {
    case directory: return "a folder";
    case character: return "a character device";
    case block: return "a block device";
    case fifo: return "a pipe";
    case socket: return "a socket";
    case unknown: return "a special file";
    default: return nullptr;  // a regular file, nothing yet, or a path that fails later with its own reason
    }
}

// Renames the unusable store to the first free "<path>.corrupt-<N>", with its journal files, so
// nothing the player had is destroyed and no earlier kept file is overwritten.
std::optional<std::string> MoveAside(const std::string& path) {
    namespace fs = std::filesystem;
    for (int n = 1; n < 100000; ++n) {
        std::string kept = path + ".corrupt-" + std::to_string(n);
        if (Taken(kept) || Taken(kept + "-wal") || Taken(kept + "-journal")) continue;
        std::error_code ec;
        fs::rename(path, kept, ec);
        if (ec) return std::nullopt;
        // A WAL left beside the new file would be replayed into it: it goes with the old file.
        for (const char* suffix : {"-wal", "-journal"}) {
            if (!Taken(path + suffix)) continue;
            fs::rename(path + suffix, kept + suffix, ec);
            if (ec) fs::remove(path + suffix, ec);
        }
        fs::remove(path + "-shm", ec);
        return kept;
    }
    return std::nullopt;
}

std::optional<Value> Decode(sqlite3_stmt* row, int typeColumn, int valueColumn) {
    auto typeText = reinterpret_cast<const char*>(sqlite3_column_text(row, typeColumn));
    auto type = ParsePrefType(typeText ? typeText : "");
    if (!type) return std::nullopt;
    int stored = sqlite3_column_type(row, valueColumn);
    switch (*type) {
    case PrefType::Int: {
        if (stored != SQLITE_INTEGER) return std::nullopt;
        sqlite3_int64 v = sqlite3_column_int64(row, valueColumn);
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return Value(static_cast<std::int32_t>(v));
    }
    case PrefType::Float: {
        if (stored != SQLITE_FLOAT) return std::nullopt;
        double v = sqlite3_column_double(row, valueColumn);
        if (!(std::fabs(v) <= FLT_MAX)) return std::nullopt;
        return Value(static_cast<float>(v));
    }
    case PrefType::String: {
        if (stored != SQLITE_TEXT) return std::nullopt;
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(row, valueColumn));
        return Value(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, valueColumn))));
    }
    }
    return std::nullopt;
}

// The header of a WAL database's shared index, which every connection that commits rewrites
// (SQLite's documented WAL-index format: two 48-byte copies, the first at offset 0, version
// 3007000). While it reads as it did at the last check, nothing has been committed since, and a
// read can be answered from memory without a lock, that is without a system call. The mapping
// is SQLite's own, asked of the connection's file; it lives as long as the connection.
class WalIndexWatch {
public:
    static WalIndexWatch Of(sqlite3* db) {
        WalIndexWatch w;
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
            !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
            return w;
        void volatile* region = nullptr;
        if (file->pMethods->xShmMap(file, 0, kRegionBytes, 0, &region) != SQLITE_OK || !region) return w;
        auto* header = static_cast<const volatile unsigned char*>(region);
        std::uint32_t version = 0;
        for (size_t i = 0; i < sizeof version; ++i) reinterpret_cast<unsigned char*>(&version)[i] = header[i];
        if (version != kIndexVersion) return w;  // a layout this code does not know: ask every time
        w.header_ = header;
        return w;
    }

    /// True when the header is as at the previous call; false on the first call, after any
    /// commit, and always when there is no index to watch.
    bool Unchanged() {
        if (!header_) return false;
        std::array<unsigned char, kHeaderBytes> now;
        for (size_t i = 0; i < now.size(); ++i) now[i] = header_[i];
        std::atomic_thread_fence(std::memory_order_acquire);
        if (primed_ && now == seen_) return true;
        seen_ = now;
        primed_ = true;
        return false;
    }

private:
    static constexpr int kRegionBytes = 32768;           // SQLite maps the index in 32 KiB regions
    static constexpr size_t kHeaderBytes = 48;           // one copy of the header
    static constexpr std::uint32_t kIndexVersion = 3007000;
    const volatile unsigned char* header_ = nullptr;
    std::array<unsigned char, kHeaderBytes> seen_{};
    bool primed_ = false;
};

// The CRC-32 of a row: key, type and value as stored (an int as its decimal digits, a float as
// the bytes of its double), each ended by a NUL.
std::int64_t RowSum(std::string_view key, std::string_view type, const Value& value) {
    std::string bytes;
    bytes.append(key).push_back('\0');
    bytes.append(type).push_back('\0');
    if (auto* i = std::get_if<std::int32_t>(&value)) bytes += std::to_string(*i);
    if (auto* f = std::get_if<float>(&value)) {
        const double d = *f;
        bytes.append(reinterpret_cast<const char*>(&d), sizeof d);
    }
    if (auto* t = std::get_if<std::string>(&value)) bytes += *t;
    return Crc32(bytes);
}

enum class RowCheck { Sound, Unsummed, Damaged };

// A row of kGet or kList: its value when it decodes, and whether its sum says it is as written.
RowCheck CheckRow(sqlite3_stmt* row, std::optional<Value>& value, std::string& key) {
    auto keyText = reinterpret_cast<const char*>(sqlite3_column_text(row, kKeyColumn));
    key.assign(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(row, kKeyColumn)));
    value = Decode(row, kTypeColumn, kValueColumn);
    if (sqlite3_column_type(row, kSumColumn) == SQLITE_NULL) return value ? RowCheck::Unsummed : RowCheck::Damaged;
    if (!value) return RowCheck::Damaged;
    const std::int64_t sum = RowSum(key, PrefTypeName(static_cast<PrefType>(value->index())), *value);
    return sqlite3_column_int64(row, kSumColumn) == sum ? RowCheck::Sound : RowCheck::Damaged;
}

// Leaves a statement ready for its next use however the step ended.
class Use {
public:
    explicit Use(sqlite3_stmt* s) : s_(s) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_;
};

bool BindText(sqlite3_stmt* s, int index, std::string_view text) {
    return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

}  // namespace

std::string_view PrefTypeName(PrefType type) {
    switch (type) {
    case PrefType::Int: return "int";
    case PrefType::Float: return "float";
    case PrefType::String: return "string";
    }
    return "int";
}

std::optional<PrefType> ParsePrefType(std::string_view name) {
    for (PrefType t : {PrefType::Int, PrefType::Float, PrefType::String})
        if (name == PrefTypeName(t)) return t;
    return std::nullopt;
}

struct PreferenceStore::Impl {
    enum class Connection { Ok, Unusable, Failed };

    std::string path;         // the file, or ":memory:"
    bool persistent = false;  // false: the connection is in memory
    sqlite3* db = nullptr;
    std::array<sqlite3_stmt*, kStatementCount> statements{};
    // What reads have found, kept while no other connection has written to the file: the
    // game reads a few keys every frame. Own writes update it as they go.
    std::map<std::string, std::optional<Value>, std::less<>> cache;
    std::int64_t cacheVersion = -1;
    WalIndexWatch watch;
    bool summed = true;     // the file's rows carry sums (the statements read and write them)
    bool readOnly = false;  // read from the file's bytes: it could not be opened to write
    // The rows still sound in a file found with damaged values, for the fresh store after it.
    std::vector<std::pair<std::string, Value>> salvage;

    ~Impl() { Close(); }

    void Close() {
        readOnly = false;
        cache.clear();
        cacheVersion = -1;
        watch = {};  // the mapping goes with the connection
        for (auto*& s : statements) {
            sqlite3_finalize(s);
            s = nullptr;
        }
        sqlite3_close_v2(db);
        db = nullptr;
    }

    // Unusable: the file is damaged or not ours, so it goes aside. Failed: it cannot be opened
    // at all (a folder, no permission, locked): it is left alone. `failure` is SQLite's code.
    Connection Connect(std::string& reason, int* failure = nullptr) {
        Close();
        const std::string& target = persistent ? path : std::string(kMemoryPath);
        int rc = sqlite3_open_v2(target.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (failure) *failure = rc;
        if (rc != SQLITE_OK) return Fail(rc, reason, Connection::Failed);
        // SQLite opens a file it may not write read-only, and every write would then fail.
        if (sqlite3_db_readonly(db, "main") == 1) {
            reason = "the file is read-only";
            return Fail(SQLITE_READONLY, reason, Connection::Failed);
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);  // the game and `torvex-sim prefs` may share the file
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        // Until the file is known good, closing must not fold its WAL into it: a file moved
        // aside stays exactly as it was found.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        // The store holds a few dozen keys, so the full check costs nothing at start-up.
        rc = CheckIntegrity(reason);
        if (failure) *failure = rc;
        if (rc != SQLITE_OK) return Fail(rc, reason, IsUnusableFile(rc) ? Connection::Unusable : Connection::Failed);

        // Someone else's table of that name, or another program's database: leave the file
        // exactly as found, to be moved aside. Only a file with no tables at all becomes ours.
        bool ours = false, empty = false;
        rc = Schema(ours, empty);
        if (rc != SQLITE_OK) return Fail(rc, reason, IsUnusableFile(rc) ? Connection::Unusable : Connection::Failed);
        if (!ours && !empty) {
            reason = "another program's database: it has no preference table";
            return Fail(SQLITE_ERROR, reason, Connection::Unusable);
        }
        summed = !ours || HasSumColumn();
        if (ours && !PrepareAll()) return Fail(SQLITE_ERROR, reason, Connection::Unusable);
        // A file whose header asks for a newer SQLite to write it opens, then refuses every write:
        // a write undone before it reaches the file finds out.
        rc = sqlite3_exec(db, "SAVEPOINT probe; PRAGMA user_version = 0; ROLLBACK TO probe; RELEASE probe", nullptr,
                          nullptr, nullptr);
        if (rc != SQLITE_OK) return Fail(rc, reason, IsUnusableFile(rc) ? Connection::Unusable : Connection::Failed);

        // Durability: WAL with synchronous=NORMAL. A commit has written its frames to the WAL
        // through the OS before the statement returns, so a killed process loses nothing it was
        // told was written; only a power cut can drop the last commits, and never corrupts. FULL
        // would add an fsync per write (the garage saves 53 keys at once) for power-loss
        // safety the game does not need. Where WAL is unavailable the rollback journal stays
        // with its default synchronous=FULL.
        std::string mode;
        rc = PragmaText("PRAGMA journal_mode = WAL", mode);
        if (rc != SQLITE_OK) return Fail(rc, reason, IsUnusableFile(rc) ? Connection::Unusable : Connection::Failed);
        if (mode == "wal") sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);

        if (!ours) {
            rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return Fail(rc, reason, IsUnusableFile(rc) ? Connection::Unusable : Connection::Failed);
            if (!PrepareAll()) return Fail(SQLITE_ERROR, reason, Connection::Unusable);
        } else if (!summed) {
            rc = AddSums();
            if (rc != SQLITE_OK) return Fail(rc, reason, IsUnusableFile(rc) ? Connection::Unusable : Connection::Failed);
        }
        rc = ScanValues(reason);
        if (rc != SQLITE_OK) return Fail(rc, reason, IsUnusableFile(rc) ? Connection::Unusable : Connection::Failed);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        if (mode == "wal" && DataVersion() >= 0) watch = WalIndexWatch::Of(db);
        return Connection::Ok;
    }

    bool PrepareAll() {
        const auto& sql = summed ? kStatementSql : kUnsummedSql;
        for (int i = 0; i < kStatementCount; ++i) {
            sqlite3_finalize(statements[i]);
            statements[i] = nullptr;
            if (sqlite3_prepare_v3(db, sql[i], -1, SQLITE_PREPARE_PERSISTENT, &statements[i], nullptr) != SQLITE_OK)
                return false;
        }
        return true;
    }

    bool HasSumColumn() {
        sqlite3_stmt* s = nullptr;
        bool has = false;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('prefs') WHERE name = 'sum'", -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            has = sqlite3_column_int64(s, 0) > 0;
        sqlite3_finalize(s);
        return has;
    }

    // A file from before the sums: its rows are taken as they are and summed from now on.
    int AddSums() {
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; ALTER TABLE prefs ADD COLUMN sum INTEGER", nullptr, nullptr, nullptr);
        std::vector<std::pair<std::string, std::int64_t>> sums;
        if (rc == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            rc = sqlite3_prepare_v2(db, "SELECT key, type, value, sum FROM prefs", -1, &s, nullptr);
            while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
                rc = SQLITE_OK;
                std::optional<Value> value;
                std::string key;
                CheckRow(s, value, key);
                if (value) sums.emplace_back(key, RowSum(key, PrefTypeName(static_cast<PrefType>(value->index())), *value));
            }
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
            sqlite3_finalize(s);
        }
        for (size_t i = 0; rc == SQLITE_OK && i < sums.size(); ++i) {
            sqlite3_stmt* s = nullptr;
            rc = sqlite3_prepare_v2(db, "UPDATE prefs SET sum = ?1 WHERE key = ?2", -1, &s, nullptr);
            if (rc == SQLITE_OK && sqlite3_bind_int64(s, 1, sums[i].second) == SQLITE_OK && BindText(s, 2, sums[i].first))
                rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
            sqlite3_finalize(s);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return rc;
        }
        summed = true;
        return PrepareAll() ? SQLITE_OK : SQLITE_ERROR;
    }

    // Every row against its sum. With a damaged one, `reason` names the damaged keys and
    // `salvage` holds the rows still sound, for a fresh store; SQLITE_CORRUPT then.
    int ScanValues(std::string& reason) {
        salvage.clear();
        std::vector<std::string> damaged;
        int rc;
        {
            Use use(statements[kList]);
            while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
                std::optional<Value> value;
                std::string key;
                if (CheckRow(use.get(), value, key) == RowCheck::Damaged)
                    damaged.push_back(key);
                else
                    salvage.emplace_back(std::move(key), std::move(*value));
            }
        }
        if (rc != SQLITE_DONE) {
            salvage.clear();
            return rc;
        }
        if (damaged.empty()) {
            salvage.clear();
            return SQLITE_OK;
        }
        reason = std::to_string(damaged.size()) + (damaged.size() == 1 ? " damaged value:" : " damaged values:");
        for (size_t i = 0; i < damaged.size() && i < 5; ++i) reason += (i ? ", '" : " '") + Printable(damaged[i]) + "'";
        if (damaged.size() > 5) reason += ", ...";
        return SQLITE_CORRUPT;
    }

    // `prefs`: an object of that name exists; `empty`: the file holds no objects at all.
    int Schema(bool& prefs, bool& empty) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT count(*), count(*) FILTER (WHERE name = 'prefs') FROM sqlite_schema",
                                    -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                empty = sqlite3_column_int64(s, 0) == 0;
                prefs = sqlite3_column_int64(s, 1) > 0;
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(s);
        return rc;
    }

    Connection Fail(int rc, std::string& reason, Connection kind) {
        if (reason.empty()) reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        Close();
        return kind;
    }

    int CheckIntegrity(std::string& reason) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                std::string result = text ? text : "";
                rc = SQLITE_OK;
                if (result != "ok") {
                    reason = "integrity check: " + Printable(result);
                    rc = SQLITE_CORRUPT;
                }
            }
        }
        sqlite3_finalize(s);
        return rc;
    }

    int PragmaText(const char* sql, std::string& out) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                out = text ? text : "";
                rc = SQLITE_OK;
            } else if (rc == SQLITE_DONE) {
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(s);
        return rc;
    }

    // A damaged file is moved aside for a fresh store (one log line); a file that cannot be
    // used at all fails the open.
    Status OpenOrRecover() {
        std::string reason;
        int failure = SQLITE_OK;
        switch (Connect(reason, &failure)) {
        case Connection::Ok: return Ok();
        case Connection::Unusable: return Recover(reason);
        case Connection::Failed: break;
        }
        if (IsDiskFailure(failure) && ConnectToRead(reason)) return Ok();
        return torvex::Fail("prefs: cannot open the store " + path + " (" + reason + ")");
    }

    // A store SQLite cannot open because nothing can be written beside it (a full disk: even a
    // reader needs its WAL's shared-memory file) is read from its bytes instead, into memory:
    // what was saved is there, and every write fails and says so. Damaged values read as absent.
    bool ConnectToRead(const std::string& why) {
        Close();
        std::optional<std::string> image = ReadDatabaseImage(path);
        if (!image || image->empty()) return false;
        if (sqlite3_open_v2(kMemoryPath, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            Close();
            return false;
        }
        auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(image->size()));
        if (!bytes) {
            Close();
            return false;
        }
        std::copy(image->begin(), image->end(), bytes);
        sqlite3_extended_result_codes(db, 1);
        std::string reason;
        bool ours = false, empty = false;
        if (sqlite3_deserialize(db, "main", bytes, static_cast<sqlite3_int64>(image->size()),
                                static_cast<sqlite3_int64>(image->size()),
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK ||
            CheckIntegrity(reason) != SQLITE_OK || Schema(ours, empty) != SQLITE_OK || !ours) {
            Close();
            return false;
        }
        summed = HasSumColumn();
        readOnly = true;
        if (!PrepareAll()) {
            Close();
            return false;
        }
        std::string damaged;
        ScanValues(damaged);
        salvage.clear();
        Log::Write("prefs: cannot write to the store " + path + " (" + why + "); its values are read" +
                   (damaged.empty() ? "" : " but " + damaged + " (read as absent)") + ", and nothing is written this run");
        return true;
    }

    Status Recover(const std::string& reason) {
        Close();
        std::string start = "prefs: " + path + " is not a usable store (" + reason + ")";
        auto kept = MoveAside(path);
        if (!kept) return torvex::Fail(start + " and could not be moved aside");
        std::vector<std::pair<std::string, Value>> sound = std::move(salvage);
        std::string again;
        if (Connect(again) != Connection::Ok)
            return torvex::Fail(start + "; kept it as " + *kept + ", but no fresh store could be made (" + again + ")");
        size_t carried = 0;
        for (const auto& [key, value] : sound) carried += Put(key, value) ? 1 : 0;
        Log::Write(start + "; kept it as " + *kept + " and started a fresh store" +
                   (sound.empty() ? "" : " with the " + std::to_string(carried) + (carried == 1 ? " value" : " values") + " still sound"));
        return Ok();
    }

    void FallBackToMemory(const std::string& problem) {
        persistent = false;
        std::string ignored;
        Connect(ignored);
        Log::Write(problem + "; preferences are kept in memory for this run only");
    }

    // After a failed step: a damaged file is replaced by a fresh store (true: try again there);
    // anything else is logged and the operation gives up.
    bool Handle(int rc, const std::string& message, const std::string& what) {
        if (IsDamage(rc) && persistent && !readOnly) {
            salvage.clear();  // a damaged page: nothing read from the file now can be trusted
            if (Status recovered = Recover(message); !recovered) FallBackToMemory(recovered.error());
            return true;
        }
        Log::Write("prefs: " + what + " failed (" + message + ")");
        return false;
    }

    std::string Message(int rc) const { return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc); }

    // A value that does not match its sum, found in use: the file goes aside as at the start,
    // and the fresh store gets every value still sound.
    void ValueDamaged(std::string_view key) {
        std::string reason;
        if (ScanValues(reason) == SQLITE_OK || reason.empty()) reason = "a damaged value: '" + Printable(key) + "'";
        if (!persistent || readOnly) {
            Log::Write("prefs: " + reason + "; read as absent");
            return;
        }
        if (Status recovered = Recover(reason); !recovered) FallBackToMemory(recovered.error());
    }

    // The file's data version, which changes when another connection commits; -1 when it
    // cannot be read (nothing is cached then).
    std::int64_t DataVersion() {
        Use use(statements[kDataVersion]);
        return sqlite3_step(use.get()) == SQLITE_ROW ? sqlite3_column_int64(use.get(), 0) : -1;
    }

    std::optional<Value> Lookup(std::string_view key) {
        if (!db) return std::nullopt;
        // Nothing else can write to a store in memory; on a file, the data version is asked
        // only once some connection has committed.
        const bool unchanged = persistent ? cacheVersion >= 0 && watch.Unchanged() : cacheVersion == 0;
        if (!unchanged) {
            const std::int64_t version = persistent ? DataVersion() : 0;
            if (version != cacheVersion || version < 0) {
                cache.clear();
                cacheVersion = version;
            }
        }
        if (auto it = cache.find(key); it != cache.end()) return it->second;
        std::optional<Value> found;
        if (!Read(key, found)) return std::nullopt;
        if (cacheVersion >= 0) cache.emplace(std::string(key), found);
        return found;
    }

    // False when the read failed (and was logged).
    bool Read(std::string_view key, std::optional<Value>& found) {
        int rc;
        std::string message;
        {
            Use use(statements[kGet]);
            if (!BindText(use.get(), 1, key)) return false;
            rc = sqlite3_step(use.get());
            if (rc == SQLITE_ROW) {
                std::string stored;
                if (CheckRow(use.get(), found, stored) != RowCheck::Damaged) return true;
                found.reset();
            }
            if (rc == SQLITE_DONE) return true;
            message = Message(rc);
        }
        if (rc == SQLITE_ROW) {
            const bool onFile = persistent && !readOnly;
            ValueDamaged(key);
            return onFile ? Read(key, found) : true;  // the fresh store holds only sound values
        }
        // After a recovery the fresh store has no such key either.
        Handle(rc, message, "reading '" + Printable(key) + "'");
        return false;
    }

    bool Put(std::string_view key, const Value& value) {
        for (int attempt = 0; attempt < 2 && db; ++attempt) {
            int rc;
            std::string message;
            {
                Use use(statements[kPut]);
                sqlite3_stmt* s = use.get();
                bool bound = BindText(s, 1, key) &&
                             BindText(s, 2, PrefTypeName(static_cast<PrefType>(value.index())));
                if (auto* i = std::get_if<std::int32_t>(&value)) bound = bound && sqlite3_bind_int(s, 3, *i) == SQLITE_OK;
                if (auto* f = std::get_if<float>(&value)) bound = bound && sqlite3_bind_double(s, 3, *f) == SQLITE_OK;
                if (auto* t = std::get_if<std::string>(&value)) bound = bound && BindText(s, 3, *t);
                if (summed)
                    bound = bound && sqlite3_bind_int64(s, 4, RowSum(key, PrefTypeName(static_cast<PrefType>(value.index())),
                                                                     value)) == SQLITE_OK;
                if (!bound) {
                    Log::Write("prefs: cannot write '" + Printable(key) + "' (" + sqlite3_errmsg(db) + ")");
                    return false;
                }
                rc = sqlite3_step(s);
                if (rc == SQLITE_DONE) {
                    Remember(key, value);
                    return true;
                }
                message = Message(rc);
            }
            Forget(key);
            if (!Handle(rc, message, "writing '" + Printable(key) + "'")) return false;
        }
        return false;
    }

    void Remember(std::string_view key, std::optional<Value> value) {
        if (cacheVersion < 0) return;
        if (auto it = cache.find(key); it != cache.end())
            it->second = std::move(value);
        else
            cache.emplace(std::string(key), std::move(value));
    }

    void Forget(std::string_view key) {
        if (auto it = cache.find(key); it != cache.end()) cache.erase(it);
    }

    // A statement without result rows; `key` is bound when the statement takes one.
    bool Run(Statement which, std::string_view key, const std::string& what) {
        // Whatever it does to the rows, the cache learns it from them again.
        if (which == kDelete)
            Forget(key);
        else
            cache.clear();
        for (int attempt = 0; attempt < 2 && db; ++attempt) {
            int rc;
            std::string message;
            {
                Use use(statements[which]);
                if (sqlite3_bind_parameter_count(use.get()) > 0 && !BindText(use.get(), 1, key)) return false;
                rc = sqlite3_step(use.get());
                if (rc == SQLITE_DONE) return true;
                message = Message(rc);
            }
            if (!Handle(rc, message, what)) return false;
        }
        return false;
    }
};

PreferenceStore::PreferenceStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PreferenceStore::PreferenceStore(PreferenceStore&&) noexcept = default;
PreferenceStore& PreferenceStore::operator=(PreferenceStore&&) noexcept = default;
PreferenceStore::~PreferenceStore() = default;

std::string PreferenceStore::DefaultPath() { return DataDir() + "/prefs.db"; }

Result<PreferenceStore> PreferenceStore::Open(const std::string& path) {
    // SQLite takes "" for a throwaway file of its own, and ":memory:" for none: neither keeps
    // anything.
    if (path.empty() || path == kMemoryPath) return Fail("prefs: no store file named ('" + path + "')");
    // SQLite would take a device or a pipe for a file and make its journal beside it (a
    // "/dev/null-journal"), and what it wrote would be gone: only a regular file is a store.
    std::error_code ec;
    if (auto kind = NotAFile(std::filesystem::status(path, ec).type()))
        return Fail("prefs: cannot open the store " + path + " (" + kind + ", not a regular file)");
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->persistent = true;
    // Only the player's own data folder is made; a named path's folder must be there.
    auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        if (path != DefaultPath()) return Fail("prefs: cannot open the store " + path + " (its folder does not exist)");
        std::filesystem::create_directories(folder, ec);  // a failure shows in Connect
    }
    if (Status opened = impl->OpenOrRecover(); !opened) return Fail(opened.error());
    return PreferenceStore(std::move(impl));
}

PreferenceStore PreferenceStore::InMemory() {
    auto impl = std::make_unique<Impl>();
    impl->path = kMemoryPath;
    std::string ignored;
    impl->Connect(ignored);  // in memory: nothing outside can stop it
    return PreferenceStore(std::move(impl));
}

std::int32_t PreferenceStore::GetInt(std::string_view key) const {
    auto v = impl_->Lookup(key);
    auto* i = v ? std::get_if<std::int32_t>(&*v) : nullptr;
    return i ? *i : 0;
}

float PreferenceStore::GetFloat(std::string_view key) const {
    auto v = impl_->Lookup(key);
    auto* f = v ? std::get_if<float>(&*v) : nullptr;
    return f ? *f : 0.0f;
}

std::string PreferenceStore::GetString(std::string_view key) const {
    auto v = impl_->Lookup(key);
    auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
    return s ? std::move(*s) : std::string();
}

bool PreferenceStore::HasKey(std::string_view key) const { return impl_->Lookup(key).has_value(); }

std::optional<PrefEntry> PreferenceStore::Find(std::string_view key) const {
    auto v = impl_->Lookup(key);
    if (!v) return std::nullopt;
    return PrefEntry{std::string(key), std::move(*v)};
}

bool PreferenceStore::SetInt(std::string_view key, std::int32_t value) { return impl_->Put(key, value); }

bool PreferenceStore::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Log::Write("prefs: not writing '" + Printable(key) + "': the value is not a finite number");
        return false;
    }
    return impl_->Put(key, value);
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
    return impl_->Put(key, std::string(value));
}

bool PreferenceStore::DeleteKey(std::string_view key) {
    return impl_->Run(kDelete, key, "deleting '" + Printable(key) + "'");
}

bool PreferenceStore::DeleteAll() { return impl_->Run(kDeleteAll, {}, "deleting every key"); }

std::vector<PrefEntry> PreferenceStore::Entries() const {
    std::vector<PrefEntry> out;
    if (!impl_->db) return out;
    int rc;
    std::string message;
    std::optional<std::string> damaged;
    {
        Use use(impl_->statements[kList]);
        while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) {
            std::optional<Value> v;
            std::string k;
            if (CheckRow(use.get(), v, k) == RowCheck::Damaged) {
                if (impl_->readOnly) continue;  // nothing can be moved aside: it reads as absent
                damaged = k;
                break;
            }
            out.push_back({std::move(k), std::move(*v)});
        }
        if (!damaged && rc == SQLITE_DONE) return out;
        message = impl_->Message(rc);
    }
    if (damaged) {
        impl_->ValueDamaged(*damaged);
        return impl_->persistent ? Entries() : std::vector<PrefEntry>{};
    }
    impl_->Handle(rc, message, "listing the keys");
    return {};  // after a recovery the store is fresh and empty
}

const std::string& PreferenceStore::path() const { return impl_->path; }

bool PreferenceStore::persistent() const { return impl_->persistent; }

std::optional<std::int32_t> StoredInt(const PreferenceStore& store, std::string_view key, std::string_view reader) {
    std::optional<PrefEntry> e = store.Find(key);
    if (!e) return std::nullopt;
    if (e->type() != PrefType::Int) {
        Log::Write(std::string(reader) + ": " + std::string(key) + " holds a " + std::string(PrefTypeName(e->type())) +
                   ", not a number; read as absent");
        return std::nullopt;
    }
    return std::get<std::int32_t>(e->value);
}

}  // namespace torvex
