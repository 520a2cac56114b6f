/*
 * Keeps keys, challenges, laps, game servers and replays in one SQLite file. OpenSqliteStorage
 * checks the path, then Open switches the file to WAL and brings its tables up to date; the other
 * calls need that done first, since Open makes the writing connection and notes which file it is.
 * Each storage call hands a lambda to Write, WriteTransact or Read, which checks that the path
 * still names that file and runs the lambda as one transaction. Inside, a Query borrows a
 * statement the connection keeps prepared, and errors travel back as Result or Status values
 * carrying the file's name.
 */
#include "raceweb/sqlite_storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace torvex::raceweb {
namespace {

constexpr int kSchemaVersion = 2;

// Laps and challenges keep their order of arrival in `seq`: the earlier of two equal laps
// is the one with the smaller seq.
constexpr const char* kSchema = R"sql(
CREATE TABLE keys (name TEXT PRIMARY KEY NOT NULL, hash TEXT NOT NULL UNIQUE,
                   created INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE challenges (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE,
                         track TEXT NOT NULL, set_at INTEGER NOT NULL);
CREATE TABLE laps (seq INTEGER PRIMARY KEY AUTOINCREMENT, challenge_id TEXT NOT NULL,
                   track TEXT NOT NULL, username TEXT NOT NULL, user_number TEXT NOT NULL,
                   time_ms INTEGER NOT NULL, at INTEGER NOT NULL);
CREATE INDEX laps_by_time ON laps (challenge_id, time_ms, seq);
CREATE TABLE servers (ip TEXT NOT NULL, name TEXT NOT NULL, owner TEXT NOT NULL,
                      track TEXT NOT NULL, seen INTEGER NOT NULL, PRIMARY KEY (ip, name));
CREATE INDEX servers_by_seen ON servers (seen);
)sql";

// Version 2: the replays sent for laps. A refused one keeps its reason, not its bytes.
constexpr const char* kSchema2 = R"sql(
CREATE TABLE replays (id INTEGER PRIMARY KEY AUTOINCREMENT, challenge_id TEXT NOT NULL,
                      track TEXT NOT NULL, username TEXT NOT NULL, user_number TEXT NOT NULL,
                      time_ms INTEGER NOT NULL, at INTEGER NOT NULL, state TEXT NOT NULL,
                      reason TEXT NOT NULL DEFAULT '', replay BLOB);
CREATE INDEX replays_by_lap ON replays (challenge_id, username, user_number, time_ms, state);
)sql";

// Whether the lap of the row `laps` has a verified replay; a literal, spliced into the queries.
#define TORVEX_LAP_VERIFIED                                                                        \
    "EXISTS (SELECT 1 FROM replays r WHERE r.state = 'verified' AND r.challenge_id = laps.challenge_id " \
    "AND r.track = laps.track AND r.username = laps.username AND r.user_number = laps.user_number "  \
    "AND r.time_ms = laps.time_ms)"

constexpr size_t kIdleReaders = 8;              // read connections kept open between calls
constexpr UnixSeconds kServerKeep = 24 * 3600;  // (s) an entry not refreshed for this long goes

/// One use of a prepared statement: binds in order, and resets it when done.
class Query {
public:
    // The statement is borrowed from the connection's cache. Two live queries on the same SQL text
    // would share one statement and disturb each other's rows and values, so the first has to be
    // gone before the second starts.
    explicit Query(sqlite3_stmt* statement) : statement_(statement) {}
    // Queries live inside a transaction's body, so this runs before the COMMIT. A select that
    // stopped at its first row would otherwise stay open and hold on to its read.
    ~Query() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    // A copy would reset the shared statement while the other one is still stepping through it.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Values go to the question marks from left to right, so the order of the Bind calls must
    // follow the SQL.
    Query& Bind(const std::string& text) {
        // SQLite numbers parameters from 1, hence the increment before use. SQLITE_TRANSIENT makes
        // SQLite take its own copy, so the caller may pass a temporary string.
        sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Query& Bind(int64_t number) {
        sqlite3_bind_int64(statement_, ++bound_, number);
        return *this;
    }
    Query& BindBlob(const std::string& bytes) {
        // An empty string still has a non-null data pointer, so it is stored as a blob of no bytes
        // and not as NULL.
        sqlite3_bind_blob64(statement_, ++bound_, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        return *this;
    }
    /// Laps `counted`, as the queries' flag: 1 only verified ones.
    Query& Bind(LapsCounted counted) { return Bind(int64_t{counted == LapsCounted::Verified ? 1 : 0}); }
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return sqlite3_step(statement_); }
    // NULL reads as an empty string. The text is fetched before its length because fetching may
    // convert the value, and using the length keeps bytes after an embedded zero.
    std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(statement_, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                    : std::string();
    }
    // NULL reads as 0 here; where that would mislead, as with the minimum of no laps, ask IsNull
    // first.
    int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    // SQLite gives a null pointer both for NULL and for a blob of no bytes, so both come back as
    // an empty string.
    std::string Blob(int column) const {
        const void* bytes = sqlite3_column_blob(statement_, column);
        return bytes ? std::string(static_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }
    /// A lap of the columns challenge_id, track, username, user_number, time_ms, at, verified.
    Lap ReadLap() const { return {Text(0), Text(1), Text(2), Text(3), Int(4), Int(5), Int(6) != 0}; }

private:
    sqlite3_stmt* statement_;
    // The index of the last parameter bound: 0 before the first Bind, which therefore fills
    // parameter 1.
    int bound_ = 0;
};

using CurrentRow = std::optional<std::pair<int64_t, Challenge>>;  // its seq and the challenge

/// One connection to the file with its prepared statements; one thread uses it at a time.
class Connection {
public:
    // Takes over `db` and closes it in the end. `where` is kept by reference, so the string must
    // outlive the connection.
    Connection(sqlite3* db, const std::string& where) : db_(db), where_(where) {}
    ~Connection() {
        // Statements go before the handle: sqlite3_close refuses to close a connection that still
        // has unfinalized ones.
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Only the writer may pass `create`. Readers leave it false, so a file that has vanished gives
    // an error instead of a new, empty database.
    static Result<std::unique_ptr<Connection>> Open(const std::string& path, const std::string& where, bool create = false) {
        sqlite3* db = nullptr;
        // No SQLITE_OPEN_URI: the path is a file name and nothing else. No mutex of SQLite's
        // own: one thread at a time uses a connection.
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the message and has to be
            // closed. It is null when SQLite could not allocate one; then the code's general text
            // serves, and closing null does nothing. The message is copied first because it
            // belongs to the handle.
            std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            sqlite3_close(db);
            return Fail("cannot open " + where + ": " + why);
        }
        // From here on the connection owns the handle, so the failure return below closes it too.
        auto connection = std::make_unique<Connection>(db, where);
        // In milliseconds: a statement that finds the file locked retries for up to ten seconds
        // before it fails as busy.
        sqlite3_busy_timeout(db, 10000);
        // Needed by AddKey and SetChallenge, which tell a primary key conflict from a unique one;
        // plain codes would report both as SQLITE_CONSTRAINT.
        sqlite3_extended_result_codes(db, 1);
        // FULL in WAL syncs the log at every commit: an acknowledged write survives power loss.
        if (Status synced = connection->Exec("PRAGMA synchronous=FULL"); !synced) return Fail("cannot open " + synced.error());
        return connection;
    }

    /// The statement for `sql`, prepared once per connection. `sql` is always a literal.
    sqlite3_stmt* Prepare(const char* sql) {
        // The map is keyed by the text, not the pointer, so equal literals in different methods
        // share one statement.
        auto found = statements_.find(sql);
        if (found != statements_.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            // A statement of ours that does not compile is a bug, not a condition of the file.
            std::fprintf(stderr, "raceweb: statement does not compile: %s: %s\n", sql, sqlite3_errmsg(db_));
            std::abort();
        }
        statements_.emplace(sql, statement);
        return statement;
    }

    /// Runs SQL without values (transaction control, pragmas, the schema).
    Status Exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? Ok() : Status(Error());
    }

    /// A pragma's answer. Not kept prepared: it may fail on a file that is no database.
    Result<std::string> PragmaText(const char* pragma) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db_, pragma, -1, &statement, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(statement);
        // Extended codes carry the basic code in their low byte, so the mask catches the variants
        // as well: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
        busy_ = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        std::optional<std::string> text;
        if (rc == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // Built before the finalize, which can replace the connection's message. On success it is
        // simply not used.
        Failure failure = Error();
        sqlite3_finalize(statement);
        if (!text) return failure;
        return *text;
    }
    /// Whether the last pragma failed because another connection held the file.
    bool Busy() const { return busy_; }

    // Reads the connection's latest message, so call it right after the step that failed. In a
    // return statement it is evaluated before the Query's destructor resets the statement.
    Failure Error() const { return Fail(where_ + ": " + sqlite3_errmsg(db_)); }
    // For statements that return no rows: anything but SQLITE_DONE, a row included, counts as
    // failure.
    Status Done(int rc) const { return rc == SQLITE_DONE ? Ok() : Status(Error()); }
    // Counts the rows the last write matched, even those whose values stayed the same, so zero
    // means the WHERE found nothing.
    int Changes() const { return sqlite3_changes(db_); }
    int64_t LastId() const { return sqlite3_last_insert_rowid(db_); }

    /// Runs `body` as one transaction: committed when it succeeds, rolled back when it fails.
    /// A write takes the file's write lock at its start, so two processes never deadlock on
    /// upgrading a read.
    template <class T, class Body>
    Result<T> Transact(bool write, Body&& body) {
        // A plain BEGIN takes no lock yet; the snapshot starts at the first select and then holds
        // for the whole body. BEGIN IMMEDIATE waits here for the write lock, so what the body
        // reads cannot be changed by another writer before it commits.
        if (Status begun = Exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); !begun) return Fail(begun.error());
        Result<T> out = body(*this);
        if (out) {
            if (Status committed = Exec("COMMIT"); committed) return out;
            else out = Fail(committed.error());
        }
        (void)Exec("ROLLBACK");
        // Reached when the body or the COMMIT failed. The error was copied into `out` earlier, so
        // the rollback cannot overwrite its message.
        return out;
    }

private:
    sqlite3* db_;
    // Refers to the storage's where_, which is declared before the connections there and so is
    // destroyed after them.
    const std::string& where_;
    std::map<std::string, sqlite3_stmt*> statements_;
    bool busy_ = false;
};

// The current challenge is the one with the largest seq. AUTOINCREMENT never hands out a used seq
// again, so a later insert always sorts after the earlier ones. An empty table gives an empty row,
// not an error.
Result<CurrentRow> Current(Connection& c) {
    Query select(c.Prepare("SELECT seq, id, track FROM challenges ORDER BY seq DESC LIMIT 1"));
    int rc = select.Step();
    if (rc == SQLITE_DONE) return CurrentRow();
    if (rc != SQLITE_ROW) return c.Error();
    return CurrentRow(std::pair(select.Int(0), Challenge{select.Text(1), select.Text(2)}));
}

// The fastest lap, the earlier one on a tie: with 61200 ms at seq 4 and again at seq 9, seq 4
// wins. The second parameter is the flag of `counted`; at 0 the OR holds for each row, at 1 only
// laps with a verified replay pass.
Result<std::optional<Lap>> Best(Connection& c, const std::string& challengeId, LapsCounted counted) {
    Query select(c.Prepare("SELECT challenge_id, track, username, user_number, time_ms, at, " TORVEX_LAP_VERIFIED
                           " FROM laps WHERE challenge_id = ? AND (? = 0 OR " TORVEX_LAP_VERIFIED
                           ") ORDER BY time_ms, seq LIMIT 1"));
    int rc = select.Bind(challengeId).Bind(counted).Step();
    if (rc == SQLITE_DONE) return std::optional<Lap>();
    if (rc != SQLITE_ROW) return c.Error();
    return std::optional(select.ReadLap());
}

// Writes go through one connection behind a lock: SQLite writes one transaction at a time
// anyway, and each waits for its sync. Reads take a connection of their own from a pool, so
// in WAL they run beside each other and beside a write.
class SqliteStorage final : public Storage {
public:
    // where_ is built from path_, so path_ must stay declared ahead of it.
    explicit SqliteStorage(std::string path) : path_(std::move(path)), where_("the race web store " + path_) {}

    // Must succeed before any other method is called. The order matters: opening the writer may
    // create the file, stat then records its identity, and WriteTransact below already checks
    // against that identity.
    Status Open(bool create) {
        Result<std::unique_ptr<Connection>> writer = Connection::Open(path_, where_, create);
        if (!writer) return Fail(writer.error());
        writer_ = std::move(*writer);
        struct stat file {};
        if (::stat(path_.c_str(), &file) != 0) return Fail(where_ + ": cannot see its file: " + std::strerror(errno));
        device_ = file.st_dev;
        inode_ = file.st_ino;
        // Switching the journal waits for no busy handler: another process opening the same
        // new file at once makes it fail with "locked" until that one is done.
        Result<std::string> mode = writer_->PragmaText("PRAGMA journal_mode=WAL");
        // A thousand tries with pauses of 10 ms make about ten seconds of waiting. Failures other
        // than a busy or locked file end the loop at once.
        for (int tries = 0; !mode && writer_->Busy() && tries < 1000; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            mode = writer_->PragmaText("PRAGMA journal_mode=WAL");
        }
        if (!mode) return Fail("cannot open " + mode.error());
        if (*mode != "wal") return Fail(where_ + ": cannot use WAL (journal mode stays " + *mode + ")");
        // The version is read under the write lock: when two processes open the same new file, the
        // second waits, then finds the tables made and changes nothing. By version, 0 runs both
        // schemas, 1 only the second, 2 neither, and 3 is refused.
        Result<bool> created = WriteTransact<bool>([&](Connection& c) -> Result<bool> {
            Result<std::string> version = c.PragmaText("PRAGMA user_version");
            if (!version) return Fail(version.error());
            int have = std::stoi(*version);
            if (have > kSchemaVersion) return Fail(where_ + ": written by a newer service (schema " + *version + ")");
            if (have == kSchemaVersion) return false;
            // A store of an older service is brought up to date, each step once.
            if (have < 1)
                if (Status done = c.Exec(kSchema); !done) return Fail(done.error());
            // The version number is part of the same transaction as the tables, so a failure
            // halfway leaves the old version with the old tables, and the next opening starts the
            // step again.
            for (const char* sql : {kSchema2, "PRAGMA user_version=2"})
                if (Status done = c.Exec(sql); !done) return Fail(done.error());
            return true;
        });
        if (!created) return Fail(created.error());
        return Ok();
    }

    // The table's constraints detect duplicates, so no select is needed first: the name is the
    // primary key and the hash is unique. Revoking keeps the row, so a revoked key's name and hash
    // stay taken.
    Status AddKey(const std::string& name, const std::string& secretHash, UnixSeconds now) override {
        return Write([&](Connection& c) -> Status {
            Query insert(c.Prepare("INSERT INTO keys (name, hash, created) VALUES (?, ?, ?)"));
            int rc = insert.Bind(name).Bind(secretHash).Bind(now).Step();
            if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) return Fail("a key named \"" + name + "\" exists already");
            if (rc == SQLITE_CONSTRAINT_UNIQUE) return Fail("a key with this secret exists already");
            return c.Done(rc);
        });
    }

    Result<std::vector<KeyInfo>> ListKeys() override {
        return Read<std::vector<KeyInfo>>([&](Connection& c) -> Result<std::vector<KeyInfo>> {
            std::vector<KeyInfo> keys;
            Query select(c.Prepare("SELECT name, created, revoked FROM keys ORDER BY name"));
            int rc;
            while ((rc = select.Step()) == SQLITE_ROW) keys.push_back({select.Text(0), select.Int(1), select.Int(2) != 0});
            // The loop ends on the first result that is not a row; only SQLITE_DONE means the list
            // is complete, so a partial list is never returned.
            if (rc != SQLITE_DONE) return c.Error();
            return keys;
        });
    }

    // False when no key has this name and also when it was revoked already, since the update
    // matches only live keys.
    Result<bool> RevokeKey(const std::string& name) override {
        return WriteTransact<bool>( [&](Connection& c) -> Result<bool> {
            Query update(c.Prepare("UPDATE keys SET revoked = 1 WHERE name = ? AND revoked = 0"));
            if (update.Bind(name).Step() != SQLITE_DONE) return c.Error();
            return c.Changes() > 0;
        });
    }

    Result<bool> KeyValid(const std::string& secretHash) override {
        return Read<bool>([&](Connection& c) -> Result<bool> {
            Query select(c.Prepare("SELECT 1 FROM keys WHERE hash = ? AND revoked = 0"));
            int rc = select.Bind(secretHash).Step();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) return c.Error();
            return rc == SQLITE_ROW;
        });
    }

    // Setting the current challenge again changes nothing, and the same id with another track
    // corrects the track in place. A different id becomes the new current one, unless it was used
    // before: after A and then B, setting A again hits the unique id and fails.
    Status SetChallenge(const Challenge& challenge, UnixSeconds now) override {
        return Write([&](Connection& c) -> Status {
            Result<CurrentRow> current = Current(c);
            if (!current) return Fail(current.error());
            if (*current && (*current)->second.id == challenge.id) {
                if ((*current)->second.track == challenge.track) return Ok();
                // The row keeps its seq, and so its place as current, and its set_at. Laps already
                // stored keep the track they were reported with.
                Query update(c.Prepare("UPDATE challenges SET track = ? WHERE seq = ?"));
                return c.Done(update.Bind(challenge.track).Bind((*current)->first).Step());
            }
            Query insert(c.Prepare("INSERT INTO challenges (id, track, set_at) VALUES (?, ?, ?)"));
            int rc = insert.Bind(challenge.id).Bind(challenge.track).Bind(now).Step();
            if (rc == SQLITE_CONSTRAINT_UNIQUE) return Fail("challenge \"" + challenge.id + "\" was set before");
            return c.Done(rc);
        });
    }

    Result<std::optional<Challenge>> CurrentChallenge() override {
        return Read<std::optional<Challenge>>([&](Connection& c) -> Result<std::optional<Challenge>> {
            Result<CurrentRow> current = Current(c);
            if (!current) return Fail(current.error());
            if (!*current) return std::optional<Challenge>();
            return std::optional<Challenge>((*current)->second);
        });
    }

    // True when the lap beats all earlier ones of its challenge, verified or not. The challenge is
    // checked in the transaction that inserts the lap, so it cannot change in between.
    Result<bool> ReportLap(const Lap& lap) override {
        return WriteTransact<bool>( [&](Connection& c) -> Result<bool> {
            Result<CurrentRow> current = Current(c);
            if (!current) return Fail(current.error());
            if (!*current || (*current)->second.id != lap.challengeId || (*current)->second.track != lap.track)
                return Fail("a lap of " + lap.challengeId + " on " + lap.track + ", not the current challenge");
            // Asked before the insert, or the lap would be compared with itself. MIN over no laps
            // still returns one row, holding NULL.
            Query best(c.Prepare("SELECT MIN(time_ms) FROM laps WHERE challenge_id = ?"));
            if (best.Bind(lap.challengeId).Step() != SQLITE_ROW) return c.Error();
            // The first lap is a record, and an equal time is not: against a best of 61200, a lap
            // of 61200 gives false and 61199 gives true.
            bool record = best.IsNull(0) || lap.timeMs < best.Int(0);
            Query insert(c.Prepare("INSERT INTO laps (challenge_id, track, username, user_number, time_ms, at) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"));
            insert.Bind(lap.challengeId).Bind(lap.track).Bind(lap.username).Bind(lap.userNumber);
            if (insert.Bind(lap.timeMs).Bind(lap.at).Step() != SQLITE_DONE) return c.Error();
            return record;
        });
    }

    Result<std::optional<Lap>> BestLap(const std::string& challengeId, LapsCounted counted) override {
        return Read<std::optional<Lap>>([&](Connection& c) { return Best(c, challengeId, counted); });
    }

    Result<std::vector<Lap>> BestLaps(const std::string& challengeId, int limit, LapsCounted counted) override {
        return Read<std::vector<Lap>>([&](Connection& c) -> Result<std::vector<Lap>> {
            // One lap per username and user number: ROW_NUMBER ranks each driver's laps and n = 1
            // keeps the fastest. The filter applies before the ranking, so a driver with 60000
            // unverified and 61000 verified is listed with 61000 when only verified laps count,
            // and with 60000 otherwise.
            Query select(c.Prepare(
                "SELECT challenge_id, track, username, user_number, time_ms, at, verified FROM "
                "(SELECT *, " TORVEX_LAP_VERIFIED " AS verified, "
                " ROW_NUMBER() OVER (PARTITION BY username, user_number ORDER BY time_ms, seq) AS n "
                " FROM laps WHERE challenge_id = ? AND (? = 0 OR " TORVEX_LAP_VERIFIED
                ")) WHERE n = 1 ORDER BY time_ms, seq LIMIT ?"));
            // SQLite takes a negative LIMIT as no limit at all, so negative values are raised to
            // 0, which returns nothing.
            select.Bind(challengeId).Bind(counted).Bind(std::max<int64_t>(limit, 0));
            std::vector<Lap> laps;
            int rc;
            while ((rc = select.Step()) == SQLITE_ROW) laps.push_back(select.ReadLap());
            if (rc != SQLITE_DONE) return c.Error();
            return laps;
        });
    }

    // Newest first, without the current challenge, which has the largest seq. On an empty table
    // MAX gives NULL, the comparison is never true, and the list is empty.
    Result<std::vector<PastChallenge>> PastChallenges(int limit, LapsCounted counted) override {
        return Read<std::vector<PastChallenge>>([&](Connection& c) -> Result<std::vector<PastChallenge>> {
            std::vector<PastChallenge> past;
            {
                Query select(c.Prepare("SELECT id, track FROM challenges WHERE seq < (SELECT MAX(seq) FROM challenges) "
                                     "ORDER BY seq DESC LIMIT ?"));
                select.Bind(std::max<int64_t>(limit, 0));
                int rc;
                while ((rc = select.Step()) == SQLITE_ROW) past.push_back({{select.Text(0), select.Text(1)}, {}});
                if (rc != SQLITE_DONE) return c.Error();
            }
            // Each lookup reuses the one statement Best prepared, reset between rounds, and all of
            // them see the snapshot the list came from. A challenge without a counted lap keeps an
            // empty winner.
            for (PastChallenge& one : past) {
                Result<std::optional<Lap>> winner = Best(c, one.challenge.id, counted);
                if (!winner) return Fail(winner.error());
                one.winner = *winner;
            }
            return past;
        });
    }

    // Stores the replay as queued and returns the id by which its verdict is later set and read.
    // The id is taken inside the write transaction, so no other insert on this connection can come
    // between.
    Result<int64_t> AddReplay(const Lap& lap, const std::string& replay) override {
        return WriteTransact<int64_t>([&](Connection& c) -> Result<int64_t> {
            Query insert(c.Prepare("INSERT INTO replays (challenge_id, track, username, user_number, time_ms, at, "
                                   "state, replay) VALUES (?, ?, ?, ?, ?, ?, 'queued', ?)"));
            insert.Bind(lap.challengeId).Bind(lap.track).Bind(lap.username).Bind(lap.userNumber);
            if (insert.Bind(lap.timeMs).Bind(lap.at).BindBlob(replay).Step() != SQLITE_DONE) return c.Error();
            return c.LastId();
        });
    }

    // False when no replay has this id. Laps hold no flag of their own: the queries look for a
    // matching verified replay, so a verdict counts as soon as it is committed.
    Result<bool> SetReplayVerdict(int64_t id, ReplayState state, const std::string& reason) override {
        return WriteTransact<bool>([&](Connection& c) -> Result<bool> {
            Query update(c.Prepare("UPDATE replays SET state = ?, reason = ?, "
                                   "replay = CASE WHEN ? = 'refused' THEN NULL ELSE replay END WHERE id = ?"));
            // Bound twice, for the new state and for the CASE that drops the bytes of a refused
            // replay. The SQL compares this text with the literals 'refused' and 'verified', so
            // the spellings must agree.
            const std::string name(ReplayStateName(state));
            if (update.Bind(name).Bind(reason).Bind(name).Bind(id).Step() != SQLITE_DONE) return c.Error();
            return c.Changes() > 0;
        });
    }

    Result<std::optional<ReplayVerdict>> GetReplayVerdict(int64_t id) override {
        return Read<std::optional<ReplayVerdict>>([&](Connection& c) -> Result<std::optional<ReplayVerdict>> {
            // The seventh column computes the verified flag so that ReadLap finds its usual seven;
            // the state and reason follow as columns 7 and 8.
            Query select(c.Prepare("SELECT challenge_id, track, username, user_number, time_ms, at, "
                                   "state = 'verified', state, reason FROM replays WHERE id = ?"));
            int rc = select.Bind(id).Step();
            if (rc == SQLITE_DONE) return std::optional<ReplayVerdict>();
            if (rc != SQLITE_ROW) return c.Error();
            return std::optional(ReplayVerdict{select.ReadLap(), ReplayStateNamed(select.Text(7)), select.Text(8)});
        });
    }

    // Replays carry no reference to a lap's row, so the match is by challenge, track, driver and
    // time. The `at` field plays no part, and among several matches the oldest replay is returned.
    Result<std::optional<std::string>> VerifiedReplay(const Lap& lap) override {
        return Read<std::optional<std::string>>([&](Connection& c) -> Result<std::optional<std::string>> {
            Query select(c.Prepare("SELECT replay FROM replays WHERE state = 'verified' AND challenge_id = ? "
                                   "AND track = ? AND username = ? AND user_number = ? AND time_ms = ? "
                                   "ORDER BY id LIMIT 1"));
            select.Bind(lap.challengeId).Bind(lap.track).Bind(lap.username).Bind(lap.userNumber).Bind(lap.timeMs);
            int rc = select.Step();
            if (rc == SQLITE_DONE) return std::optional<std::string>();
            if (rc != SQLITE_ROW) return c.Error();
            return std::optional(select.Blob(0));
        });
    }

    // One row per ip and name: a repeat overwrites owner and track, while MAX keeps `seen` from
    // moving backwards when an older time arrives late.
    Status RegisterServer(const ServerEntry& entry) override {
        return Write([&](Connection& c) -> Status {
            Query upsert(c.Prepare("INSERT INTO servers (ip, name, owner, track, seen) VALUES (?, ?, ?, ?, ?) "
                                 "ON CONFLICT (ip, name) DO UPDATE SET owner = excluded.owner, "
                                 "track = excluded.track, seen = MAX(seen, excluded.seen)"));
            upsert.Bind(entry.ip).Bind(entry.name).Bind(entry.owner).Bind(entry.track).Bind(entry.seen);
            if (upsert.Step() != SQLITE_DONE) return c.Error();
            // Old entries are cleared on each registration, measured from this entry's time and
            // not from a clock: with seen = 1000000, rows below 1000000 - 86400 = 913600 go.
            Query purge(c.Prepare("DELETE FROM servers WHERE seen < ?"));
            return c.Done(purge.Bind(entry.seen - kServerKeep).Step());
        });
    }

    // An entry seen exactly at `since` is included. Ip and name settle ties, and being the primary
    // key they make the order fully determined.
    Result<std::vector<ServerEntry>> ServersSince(UnixSeconds since) override {
        return Read<std::vector<ServerEntry>>([&](Connection& c) -> Result<std::vector<ServerEntry>> {
            Query select(c.Prepare("SELECT ip, name, owner, track, seen FROM servers WHERE seen >= ? "
                                 "ORDER BY seen DESC, ip, name"));
            select.Bind(since);
            std::vector<ServerEntry> servers;
            int rc;
            while ((rc = select.Step()) == SQLITE_ROW)
                servers.push_back({select.Text(0), select.Text(1), select.Text(2), select.Text(3), select.Int(4)});
            if (rc != SQLITE_DONE) return c.Error();
            return servers;
        });
    }

private:
    /// Fails once the file opened is no longer at the path: a connection would go on writing
    /// to a deleted file, and a commit there is lost with the last descriptor.
    Status StillThere() const {
        struct stat file {};
        if (::stat(path_.c_str(), &file) != 0 || file.st_dev != device_ || file.st_ino != inode_)
            return Fail(where_ + " is gone: its file was deleted or replaced while the store was open");
        return Ok();
    }

    template <class T, class Body>
    Result<T> WriteTransact(Body&& body) {
        // Held until the commit is done, so the file check and the transaction belong together.
        // The mutex is not recursive: a body that called another writing method of this class
        // would lock up.
        std::lock_guard lock(writeMutex_);
        if (Status there = StillThere(); !there) return Fail(there.error());
        return writer_->Transact<T>(true, std::forward<Body>(body));
    }
    template <class Body>
    Status Write(Body&& body) {
        // Wraps a body that only succeeds or fails as one returning a value, so a failed Status
        // reaches Transact as a failure and rolls back.
        Result<bool> out = WriteTransact<bool>([&](Connection& c) -> Result<bool> {
            Status status = body(c);
            if (!status) return Fail(status.error());
            return true;
        });
        return out ? Ok() : Status(Fail(out.error()));
    }
    template <class T, class Body>
    Result<T> Read(Body&& body) {
        if (Status there = StillThere(); !there) return Fail(there.error());
        std::unique_ptr<Connection> reader;
        {
            // The lock covers only taking a connection out of the pool; opening one and running
            // the query happen without it, so readers do not wait for each other's queries.
            std::lock_guard lock(readMutex_);
            if (!readers_.empty()) {
                reader = std::move(readers_.back());
                readers_.pop_back();
            }
        }
        if (!reader) {
            // An empty pool is no limit: each further simultaneous reader opens its own
            // connection, and only the number kept idle is bounded.
            Result<std::unique_ptr<Connection>> opened = Connection::Open(path_, where_);
            if (!opened) return Fail(opened.error());
            reader = std::move(*opened);
        }
        Result<T> out = reader->Transact<T>(false, std::forward<Body>(body));
        // A connection goes back even after a failed read, since Transact has ended its
        // transaction. When the pool is full it is closed on return, after the lock is released,
        // because the lock is declared later than `reader`.
        std::lock_guard lock(readMutex_);
        if (readers_.size() < kIdleReaders) readers_.push_back(std::move(reader));
        return out;
    }

    std::string path_;
    std::string where_;  // names the file in errors; the connections refer to it
    // Device and inode together identify a file, so a new file under the same name is told apart
    // from the one opened.
    dev_t device_ = 0;   // the file opened, to tell it from one put in its place
    ino_t inode_ = 0;
    std::mutex writeMutex_;
    std::unique_ptr<Connection> writer_;
    std::mutex readMutex_;
    std::vector<std::unique_ptr<Connection>> readers_;  // idle ones
};

}  // namespace

Result<std::unique_ptr<Storage>> OpenSqliteStorage(const std::string& path, StoreOpening how) {
    std::filesystem::path file(path);
    std::error_code error;
    // Checked first to name the real cause; SQLite would only say that it cannot open the file. A
    // bare file name has no parent path and skips the check. The calls taking `error` report
    // trouble there instead of throwing.
    if (file.has_parent_path() && !std::filesystem::is_directory(file.parent_path(), error))
        return Fail("the folder of " + path + " does not exist");
    // Remembered from before the opening, which may create the file: afterwards there would be no
    // telling whether the folder needs a sync.
    bool existed = std::filesystem::exists(file, error);
    if (!existed && how == StoreOpening::MustExist)
        return Fail("there is no store at " + path + " (torvex-raceweb init makes one)");
    auto store = std::make_unique<SqliteStorage>(path);
    if (Status opened = store->Open(how == StoreOpening::MayCreate); !opened) return Fail(opened.error());
    if (!existed) {
        // A new file's name must reach the disk too, or a power cut could take the whole store.
        std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
        // Syncing the folder's own descriptor is what writes the new directory entry out. If the
        // folder cannot be opened the step is passed over and the store is still returned.
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
    return std::unique_ptr<Storage>(std::move(store));
}

}  // namespace torvex::raceweb
