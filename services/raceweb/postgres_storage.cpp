/*
 * Keeps the service's keys, challenges, laps, replays and game servers in PostgreSQL through
 * libpq. Each storage call passes a body of statements to Run, directly or through Write; Run
 * takes a connection from the pool, begins a transaction, runs the body, commits or rolls back,
 * and gives the connection back. Bodies talk to the database only through Transaction, which sends
 * values as parameters and turns errors into Fail. OpenPostgresStorage brings the schema up to
 * date before anyone gets the store.
 */
#include "raceweb/postgres_storage.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

namespace torvex::raceweb {
namespace {

// Must equal the version that the last schema list inserts. CreateSchema runs kSchema2 for any
// older version, so a third version also needs a guard there: without one, a database at 2 would
// try to create the replays table again and fail.
constexpr int kSchemaVersion = 2;
// A limit on what is kept, not on what is open: a ninth connection in use at once is simply closed
// when it is given back.
constexpr size_t kIdleConnections = 8;          // kept open between calls; more are opened as needed
constexpr UnixSeconds kServerKeep = 24 * 3600;  // (s) an entry not refreshed for this long goes

// Run in order, once, under the schema lock. Laps and challenges keep their order of arrival
// in `seq`: the earlier of two equal laps is the one with the smaller seq.
constexpr const char* kSchema[] = {
    "CREATE TABLE keys (name TEXT PRIMARY KEY, hash TEXT NOT NULL UNIQUE, created BIGINT NOT NULL, "
    "revoked BOOLEAN NOT NULL DEFAULT FALSE)",
    "CREATE TABLE challenges (seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, id TEXT NOT NULL UNIQUE, "
    "track TEXT NOT NULL, set_at BIGINT NOT NULL)",
    "CREATE TABLE laps (seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, challenge_id TEXT NOT NULL, "
    "track TEXT NOT NULL, username TEXT NOT NULL, user_number TEXT NOT NULL, time_ms BIGINT NOT NULL, "
    "at BIGINT NOT NULL)",
    "CREATE INDEX laps_by_time ON laps (challenge_id, time_ms, seq)",
    "CREATE TABLE servers (ip TEXT NOT NULL, name TEXT NOT NULL, owner TEXT NOT NULL, track TEXT NOT NULL, "
    "seen BIGINT NOT NULL, PRIMARY KEY (ip, name))",
    "CREATE INDEX servers_by_seen ON servers (seen)",
    "INSERT INTO raceweb_schema (version) VALUES (1)",
};

// Version 2: the replays sent for laps. A refused one keeps its reason, not its bytes.
constexpr const char* kSchema2[] = {
    "CREATE TABLE replays (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, challenge_id TEXT NOT NULL, "
    "track TEXT NOT NULL, username TEXT NOT NULL, user_number TEXT NOT NULL, time_ms BIGINT NOT NULL, "
    "at BIGINT NOT NULL, state TEXT NOT NULL, reason TEXT NOT NULL DEFAULT '', replay BYTEA)",
    "CREATE INDEX replays_by_lap ON replays (challenge_id, username, user_number, time_ms, state)",
    "INSERT INTO raceweb_schema (version) VALUES (2)",
};

// Whether the lap of the row `laps` has a verified replay; a literal, spliced into the queries.
#define TORVEX_LAP_VERIFIED                                                                        \
    "EXISTS (SELECT 1 FROM replays r WHERE r.state = 'verified' AND r.challenge_id = laps.challenge_id " \
    "AND r.track = laps.track AND r.username = laps.username AND r.user_number = laps.user_number "  \
    "AND r.time_ms = laps.time_ms)"

/// Laps `counted`, as the queries' flag: "1" only verified ones.
std::string Flag(LapsCounted counted) { return counted == LapsCounted::Verified ? "1" : "0"; }

// Advisory locks of this service (class 7291): the schema's creation, and the current
// challenge with its laps.
constexpr const char* kLockSchema = "SELECT pg_advisory_xact_lock(7291, 1)";
// Held until the transaction ends, by commit, rollback or a lost connection, so no code releases
// it. SetChallenge and ReportLap both take it before they read the current challenge.
constexpr const char* kLockChallenge = "SELECT pg_advisory_xact_lock(7291, 2)";
// One snapshot for the whole transaction, so a body with several SELECTs, such as PastChallenges,
// sees a single state of the tables.
constexpr const char* kBeginRead = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
// Under PostgreSQL's default isolation each statement sees what was committed before it began. The
// statements after an advisory lock therefore see the work of the lock's previous holder, which a
// snapshot taken before the wait would miss.
constexpr const char* kBeginWrite = "BEGIN";

// libpq's messages end in a line feed and may run over several lines; errors here are kept to one.
// A null or empty message becomes "unknown error".
std::string FirstLine(const char* message) {
    std::string line = message ? message : "";
    line = line.substr(0, line.find('\n'));
    return line.empty() ? "unknown error" : line;
}

/// Where the password of a URI's user part stands: its start and length (0 when none).
std::pair<size_t, size_t> PasswordSpan(const std::string& address) {
    size_t scheme = address.find("://");
    if (scheme == std::string::npos) return {0, 0};
    size_t start = scheme + 3;
    size_t end = std::min(address.find_first_of("/?", start), address.size());
    // The last '@' before the path or query, so a password that itself holds an '@' is covered
    // whole.
    size_t at = address.rfind('@', end);
    if (at == std::string::npos || at < start) return {0, 0};
    size_t colon = address.find(':', start);
    // A colon after the '@' belongs to the port, as in "://ann@db:5432", where there is no
    // password.
    if (colon == std::string::npos || colon > at) return {0, 0};
    return {colon + 1, at - colon - 1};
}

// The span {0, 0} gives an empty string, which Scrub takes as nothing to hide.
std::string PasswordOf(const std::string& address) {
    auto [start, length] = PasswordSpan(address);
    return address.substr(start, length);
}

/// `text` with every occurrence of `secret` replaced by "***".
std::string Scrub(std::string text, const std::string& secret) {
    // An empty secret would be found at every position, and the loop would insert stars without
    // end.
    if (secret.empty()) return text;
    // The search goes on after the three stars, so a secret that is itself made of stars is not
    // found again in its own replacement.
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    return text;
}

// SQL NULL and text that is not a number both come out as 0. Where NULL has a meaning of its own,
// test PQgetisnull first, as ReportLap does.
int64_t Number(const PGresult* result, int row, int column) {
    const char* text = PQgetvalue(result, row, column);
    int64_t value = 0;
    std::from_chars(text, text + PQgetlength(result, row, column), value);
    return value;
}

// Takes the length from libpq rather than stopping at a NUL, so it also serves for columns fetched
// as raw bytes.
std::string Text(const PGresult* result, int row, int column) {
    return {PQgetvalue(result, row, column), static_cast<size_t>(PQgetlength(result, row, column))};
}

/// A lap of the columns challenge_id, track, username, user_number, time_ms, at, verified.
Lap ReadLap(const PGresult* result, int row) {
    // Relies on that column order and on rows in text form, where a boolean is "t" or "f". Queries
    // may add columns after these seven, as GetReplayVerdict does.
    return {Text(result, row, 0), Text(result, row, 1), Text(result, row, 2), Text(result, row, 3),
            Number(result, row, 4), Number(result, row, 5), Text(result, row, 6) == "t"};
}

using Rows = std::unique_ptr<PGresult, decltype(&PQclear)>;

/// One connection inside a transaction. Every value goes as a parameter, never into the SQL.
class Transaction {
public:
    // Keeps only a reference to `where`, so the string must outlive the object; Run passes the
    // storage's own where_. Beginning and ending the transaction is also Run's work.
    Transaction(PGconn* connection, const std::string& where) : connection_(connection), where_(where) {}

    Result<Rows> Exec(const char* sql, std::initializer_list<std::string> args = {}) { return Exec(sql, args, -1, false); }

    /// As Exec, with the argument at `binaryArg` sent as bytes (a bytea), and the columns read
    /// as bytes when `binaryRows`.
    Result<Rows> Exec(const char* sql, std::initializer_list<std::string> args, int binaryArg, bool binaryRows) {
        // The pointers lead into the strings of args, which live until the call returns.
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const std::string& arg : args) {
            // The size so far is the index of this argument, counted from zero: binaryArg 6 marks
            // $7, and -1 marks none.
            const bool binary = static_cast<int>(values.size()) == binaryArg;
            // Text parameters end at a NUL: refuse rather than store a cut value.
            if (!binary && arg.find('\0') != std::string::npos) return Fail("a value holds a NUL character");
            values.push_back(arg.c_str());
            // libpq uses the length only for binary parameters; text ones end at their NUL.
            lengths.push_back(static_cast<int>(arg.size()));
            formats.push_back(binary ? 1 : 0);
        }
        // No parameter types are given, so the server infers them from the SQL. That is why the
        // flag is written as $2::int where it is compared with 0.
        Rows rows(PQexecParams(connection_, sql, static_cast<int>(values.size()), nullptr, values.data(),
                               lengths.data(), formats.data(), binaryRows ? 1 : 0),
                  &PQclear);
        ExecStatusType status = PQresultStatus(rows.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return rows;
        // libpq may return no result at all, for instance when memory runs out; the message is
        // then on the connection.
        return Fail(where_ + ": " + FirstLine(rows ? PQresultErrorMessage(rows.get()) : PQerrorMessage(connection_)));
    }

    /// Whether the statement changed a row.
    static bool Changed(const Rows& rows) { return std::string_view(PQcmdTuples(rows.get())) != "0"; }

private:
    PGconn* connection_;
    const std::string& where_;
};

using CurrentRow = std::optional<std::pair<std::string, Challenge>>;  // its seq and the challenge

// The current challenge is the one with the greatest seq, and an empty optional means that none
// was ever set. A writer that acts on the answer must hold kLockChallenge, or the answer may be
// out of date before the commit.
Result<CurrentRow> Current(Transaction& tx) {
    Result<Rows> rows = tx.Exec("SELECT seq, id, track FROM challenges ORDER BY seq DESC LIMIT 1");
    if (!rows) return Fail(rows.error());
    if (PQntuples(rows->get()) == 0) return CurrentRow();
    // The seq stays text because its one use is to go back as a parameter in SetChallenge.
    return CurrentRow(std::pair(Text(rows->get(), 0, 0), Challenge{Text(rows->get(), 0, 1), Text(rows->get(), 0, 2)}));
}

// With the flag "0" the first half of the OR holds for each row and verification is not asked for.
// Equal times go to the smaller seq, the lap that came first.
Result<std::optional<Lap>> Best(Transaction& tx, const std::string& challengeId, LapsCounted counted) {
    Result<Rows> rows = tx.Exec("SELECT challenge_id, track, username, user_number, time_ms, at, " TORVEX_LAP_VERIFIED
                                " FROM laps WHERE challenge_id = $1 AND ($2::int = 0 OR " TORVEX_LAP_VERIFIED
                                ") ORDER BY time_ms, seq LIMIT 1",
                                {challengeId, Flag(counted)});
    if (!rows) return Fail(rows.error());
    if (PQntuples(rows->get()) == 0) return std::optional<Lap>();
    return std::optional(ReadLap(rows->get(), 0));
}

// Several threads may call at once: each call works on a connection of its own, and only the idle
// list is shared.
class PostgresStorage final : public Storage {
public:
    // where_ is built from address_, not from the parameter, which has been moved from by then.
    // This depends on address_ being declared before where_.
    explicit PostgresStorage(std::string address)
        : address_(std::move(address)), where_("the race web database " + MaskPassword(address_)) {}
    // Closes only idle connections. One in use belongs to a running call, so all calls must have
    // returned before this.
    ~PostgresStorage() override {
        for (PGconn* connection : idle_) PQfinish(connection);
    }

    // Runs at each start. An empty database reads as version 0 and gets both lists, one at version
    // 1 gets only kSchema2, and one at version 2 is left alone. It is all one transaction, so a
    // failing step leaves no half-made schema.
    Status CreateSchema() {
        return Write([&](Transaction& tx) -> Status {
            // Two processes starting on a fresh database: the second waits, then finds the tables.
            for (const char* sql : {kLockSchema, "CREATE TABLE IF NOT EXISTS raceweb_schema (version INTEGER NOT NULL)"})
                if (Result<Rows> done = tx.Exec(sql); !done) return Fail(done.error());
            // A new version table has no rows and MAX gives NULL, which COALESCE turns into 0.
            Result<Rows> version = tx.Exec("SELECT COALESCE(MAX(version), 0) FROM raceweb_schema");
            if (!version) return Fail(version.error());
            int64_t have = Number(version->get(), 0, 0);
            // Refused because this code cannot know what a later schema changed.
            if (have > kSchemaVersion)
                return Fail(where_ + ": written by a newer service (schema " + std::to_string(have) + ")");
            if (have == kSchemaVersion) return Ok();
            // A database of an older service is brought up to date, each step once.
            if (have < 1)
                for (const char* sql : kSchema)
                    if (Result<Rows> done = tx.Exec(sql); !done) return Fail(done.error());
            for (const char* sql : kSchema2)
                if (Result<Rows> done = tx.Exec(sql); !done) return Fail(done.error());
            return Ok();
        });
    }

    Status AddKey(const std::string& name, const std::string& secretHash, UnixSeconds now) override {
        return Write([&](Transaction& tx) -> Status {
            // Both the name and the hash are unique. A plain INSERT that met a duplicate would be
            // an error and abort the transaction, and the question below could not be asked; DO
            // NOTHING reports no changed row instead.
            Result<Rows> insert = tx.Exec("INSERT INTO keys (name, hash, created) VALUES ($1, $2, $3) "
                                          "ON CONFLICT DO NOTHING",
                                          {name, secretHash, std::to_string(now)});
            if (!insert) return Fail(insert.error());
            if (Transaction::Changed(*insert)) return Ok();
            // Finds out which of the two was taken: no key of this name means that the hash was
            // the duplicate. Revoked keys keep their row, so their names and secrets stay taken.
            Result<Rows> named = tx.Exec("SELECT 1 FROM keys WHERE name = $1", {name});
            if (!named) return Fail(named.error());
            if (PQntuples(named->get()) > 0) return Fail("a key named \"" + name + "\" exists already");
            return Fail("a key with this secret exists already");
        });
    }

    Result<std::vector<KeyInfo>> ListKeys() override {
        return Run<std::vector<KeyInfo>>(kBeginRead, [&](Transaction& tx) -> Result<std::vector<KeyInfo>> {
            // Collation "C" sorts by bytes, so the order does not depend on the database's locale.
            Result<Rows> rows = tx.Exec("SELECT name, created, revoked FROM keys ORDER BY name COLLATE \"C\"");
            if (!rows) return Fail(rows.error());
            std::vector<KeyInfo> keys;
            for (int row = 0; row < PQntuples(rows->get()); ++row)
                keys.push_back({Text(rows->get(), row, 0), Number(rows->get(), row, 1), Text(rows->get(), row, 2) == "t"});
            return keys;
        });
    }

    Result<bool> RevokeKey(const std::string& name) override {
        return Run<bool>(kBeginWrite, [&](Transaction& tx) -> Result<bool> {
            // False both for an unknown name and for a key revoked before, as neither changes a
            // row.
            Result<Rows> update = tx.Exec("UPDATE keys SET revoked = TRUE WHERE name = $1 AND NOT revoked", {name});
            if (!update) return Fail(update.error());
            return Transaction::Changed(*update);
        });
    }

    Result<bool> KeyValid(const std::string& secretHash) override {
        return Run<bool>(kBeginRead, [&](Transaction& tx) -> Result<bool> {
            Result<Rows> rows = tx.Exec("SELECT 1 FROM keys WHERE hash = $1 AND NOT revoked", {secretHash});
            if (!rows) return Fail(rows.error());
            return PQntuples(rows->get()) > 0;
        });
    }

    // Setting the current challenge again changes nothing, and setting it with another track
    // corrects its row in place. An id used by an earlier challenge is refused, and a new id gets
    // the greatest seq and so becomes current.
    Status SetChallenge(const Challenge& challenge, UnixSeconds now) override {
        return Write([&](Transaction& tx) -> Status {
            // Taken before the current challenge is read, so that two callers cannot both decide
            // on the same state.
            if (Result<Rows> locked = tx.Exec(kLockChallenge); !locked) return Fail(locked.error());
            Result<CurrentRow> current = Current(tx);
            if (!current) return Fail(current.error());
            if (*current && (*current)->second.id == challenge.id) {
                if ((*current)->second.track == challenge.track) return Ok();
                // The row keeps its seq, so the challenge stays the current one.
                Result<Rows> update = tx.Exec("UPDATE challenges SET track = $1 WHERE seq = $2",
                                              {challenge.track, (*current)->first});
                return update ? Ok() : Status(Fail(update.error()));
            }
            Result<Rows> used = tx.Exec("SELECT 1 FROM challenges WHERE id = $1", {challenge.id});
            if (!used) return Fail(used.error());
            if (PQntuples(used->get()) > 0) return Fail("challenge \"" + challenge.id + "\" was set before");
            Result<Rows> insert = tx.Exec("INSERT INTO challenges (id, track, set_at) VALUES ($1, $2, $3)",
                                          {challenge.id, challenge.track, std::to_string(now)});
            return insert ? Ok() : Status(Fail(insert.error()));
        });
    }

    Result<std::optional<Challenge>> CurrentChallenge() override {
        return Run<std::optional<Challenge>>(kBeginRead, [&](Transaction& tx) -> Result<std::optional<Challenge>> {
            Result<CurrentRow> current = Current(tx);
            if (!current) return Fail(current.error());
            if (!*current) return std::optional<Challenge>();
            return std::optional((*current)->second);
        });
    }

    Result<bool> ReportLap(const Lap& lap) override {
        return Run<bool>(kBeginWrite, [&](Transaction& tx) -> Result<bool> {
            // One lap at a time across every process: the record and the order of equal laps
            // are then those of the commits.
            if (Result<Rows> locked = tx.Exec(kLockChallenge); !locked) return Fail(locked.error());
            // Checked under the lock, so SetChallenge cannot switch the challenge between this
            // test and the commit.
            Result<CurrentRow> current = Current(tx);
            if (!current) return Fail(current.error());
            if (!*current || (*current)->second.id != lap.challengeId || (*current)->second.track != lap.track)
                return Fail("a lap of " + lap.challengeId + " on " + lap.track + ", not the current challenge");
            // Read before the insert. Afterwards the minimum would include this lap, and no lap
            // could be under it.
            Result<Rows> best = tx.Exec("SELECT MIN(time_ms) FROM laps WHERE challenge_id = $1", {lap.challengeId});
            if (!best) return Fail(best.error());
            // MIN over no rows gives one row holding NULL, and the first lap is a record. An equal
            // time is not: against 83456, a lap of 83456 gives false and one of 83455 gives true.
            bool record = PQgetisnull(best->get(), 0, 0) || lap.timeMs < Number(best->get(), 0, 0);
            // Stored whether or not it is a record, since BestLaps ranks the drivers by all their
            // laps.
            Result<Rows> insert = tx.Exec(
                "INSERT INTO laps (challenge_id, track, username, user_number, time_ms, at) "
                "VALUES ($1, $2, $3, $4, $5, $6)",
                {lap.challengeId, lap.track, lap.username, lap.userNumber, std::to_string(lap.timeMs), std::to_string(lap.at)});
            if (!insert) return Fail(insert.error());
            return record;
        });
    }

    Result<std::optional<Lap>> BestLap(const std::string& challengeId, LapsCounted counted) override {
        return Run<std::optional<Lap>>(kBeginRead, [&](Transaction& tx) { return Best(tx, challengeId, counted); });
    }

    Result<std::vector<Lap>> BestLaps(const std::string& challengeId, int limit, LapsCounted counted) override {
        return Run<std::vector<Lap>>(kBeginRead, [&](Transaction& tx) -> Result<std::vector<Lap>> {
            // Numbers each driver's laps from the fastest and keeps number 1, so a driver appears
            // once. The verified filter stands inside the subquery, before the numbering: a driver
            // with 83456 unverified and 84000 verified is listed with 84000 when only verified
            // laps count.
            Result<Rows> rows = tx.Exec(
                "SELECT challenge_id, track, username, user_number, time_ms, at, verified FROM "
                "(SELECT *, " TORVEX_LAP_VERIFIED " AS verified, "
                " ROW_NUMBER() OVER (PARTITION BY username, user_number ORDER BY time_ms, seq) AS n "
                " FROM laps WHERE challenge_id = $1 AND ($3::int = 0 OR " TORVEX_LAP_VERIFIED
                ")) AS firsts WHERE n = 1 ORDER BY time_ms, seq LIMIT $2",
                {challengeId, std::to_string(std::max(limit, 0)), Flag(counted)});
            if (!rows) return Fail(rows.error());
            std::vector<Lap> laps;
            for (int row = 0; row < PQntuples(rows->get()); ++row) laps.push_back(ReadLap(rows->get(), row));
            return laps;
        });
    }

    Result<std::vector<PastChallenge>> PastChallenges(int limit, LapsCounted counted) override {
        return Run<std::vector<PastChallenge>>(kBeginRead, [&](Transaction& tx) -> Result<std::vector<PastChallenge>> {
            // Everything but the greatest seq, newest first. With no challenges MAX is NULL, the
            // comparison holds for no row and the list is empty. PostgreSQL refuses a negative
            // LIMIT, hence the max with 0.
            Result<Rows> rows = tx.Exec("SELECT id, track FROM challenges WHERE seq < (SELECT MAX(seq) FROM challenges) "
                                        "ORDER BY seq DESC LIMIT $1",
                                        {std::to_string(std::max(limit, 0))});
            if (!rows) return Fail(rows.error());
            std::vector<PastChallenge> past;
            for (int row = 0; row < PQntuples(rows->get()); ++row) {
                Challenge challenge{Text(rows->get(), row, 0), Text(rows->get(), row, 1)};
                // One query for each challenge, in the same snapshot as the list. A challenge
                // without a counted lap stays in the list with an empty winner.
                Result<std::optional<Lap>> winner = Best(tx, challenge.id, counted);
                if (!winner) return Fail(winner.error());
                past.push_back({std::move(challenge), *winner});
            }
            return past;
        });
    }

    Result<int64_t> AddReplay(const Lap& lap, const std::string& replay) override {
        return Run<int64_t>(kBeginWrite, [&](Transaction& tx) -> Result<int64_t> {
            // The replay is argument 6 from zero, $7, and goes as raw bytes: it may hold NULs,
            // which Exec refuses in text. RETURNING hands back the id that the verdict calls ask
            // for.
            Result<Rows> insert = tx.Exec(
                "INSERT INTO replays (challenge_id, track, username, user_number, time_ms, at, state, replay) "
                "VALUES ($1, $2, $3, $4, $5, $6, 'queued', $7) RETURNING id",
                {lap.challengeId, lap.track, lap.username, lap.userNumber, std::to_string(lap.timeMs),
                 std::to_string(lap.at), replay},
                6, false);
            if (!insert) return Fail(insert.error());
            return Number(insert->get(), 0, 0);
        });
    }

    Result<bool> SetReplayVerdict(int64_t id, ReplayState state, const std::string& reason) override {
        return Run<bool>(kBeginWrite, [&](Transaction& tx) -> Result<bool> {
            // A refusal clears the replay column in the same statement, so the state and the bytes
            // change together. PostgreSQL counts a matched row as changed even when its values
            // stay the same, so false means that no replay has this id.
            Result<Rows> update = tx.Exec(
                "UPDATE replays SET state = $1, reason = $2, "
                "replay = CASE WHEN $1 = 'refused' THEN NULL ELSE replay END WHERE id = $3",
                {std::string(ReplayStateName(state)), reason, std::to_string(id)});
            if (!update) return Fail(update.error());
            return Transaction::Changed(*update);
        });
    }

    Result<std::optional<ReplayVerdict>> GetReplayVerdict(int64_t id) override {
        return Run<std::optional<ReplayVerdict>>(kBeginRead, [&](Transaction& tx) -> Result<std::optional<ReplayVerdict>> {
            // The comparison in the seventh column stands where ReadLap expects its verified flag;
            // state and reason follow as columns 7 and 8.
            Result<Rows> rows = tx.Exec("SELECT challenge_id, track, username, user_number, time_ms, at, "
                                        "state = 'verified', state, reason FROM replays WHERE id = $1",
                                        {std::to_string(id)});
            if (!rows) return Fail(rows.error());
            if (PQntuples(rows->get()) == 0) return std::optional<ReplayVerdict>();
            return std::optional(ReplayVerdict{ReadLap(rows->get(), 0), ReplayStateNamed(Text(rows->get(), 0, 7)),
                                               Text(rows->get(), 0, 8)});
        });
    }

    Result<std::optional<std::string>> VerifiedReplay(const Lap& lap) override {
        return Run<std::optional<std::string>>(kBeginRead, [&](Transaction& tx) -> Result<std::optional<std::string>> {
            // Asked for in binary, so that the bytea arrives as its bytes and not as escaped text.
            // When several verified replays match the lap, the lowest id is taken.
            Result<Rows> rows = tx.Exec("SELECT replay FROM replays WHERE state = 'verified' AND challenge_id = $1 "
                                        "AND track = $2 AND username = $3 AND user_number = $4 AND time_ms = $5 "
                                        "ORDER BY id LIMIT 1",
                                        {lap.challengeId, lap.track, lap.username, lap.userNumber,
                                         std::to_string(lap.timeMs)},
                                        -1, true);
            if (!rows) return Fail(rows.error());
            if (PQntuples(rows->get()) == 0) return std::optional<std::string>();
            return std::optional(Text(rows->get(), 0, 0));
        });
    }

    Status RegisterServer(const ServerEntry& entry) override {
        return Write([&](Transaction& tx) -> Status {
            // One row for each pair of ip and name. GREATEST keeps `seen` from going back when an
            // older report is stored after a newer one.
            Result<Rows> upsert = tx.Exec(
                "INSERT INTO servers (ip, name, owner, track, seen) VALUES ($1, $2, $3, $4, $5) "
                "ON CONFLICT (ip, name) DO UPDATE SET owner = EXCLUDED.owner, track = EXCLUDED.track, "
                "seen = GREATEST(servers.seen, EXCLUDED.seen)",
                {entry.ip, entry.name, entry.owner, entry.track, std::to_string(entry.seen)});
            if (!upsert) return Fail(upsert.error());
            // Old entries are cleared on each registration, so no separate job is needed. The
            // cutoff is counted from this entry's own time: seen at 1000000, it deletes rows from
            // before 913600, and the row just written stays.
            Result<Rows> purge = tx.Exec("DELETE FROM servers WHERE seen < $1", {std::to_string(entry.seen - kServerKeep)});
            return purge ? Ok() : Status(Fail(purge.error()));
        });
    }

    Result<std::vector<ServerEntry>> ServersSince(UnixSeconds since) override {
        return Run<std::vector<ServerEntry>>(kBeginRead, [&](Transaction& tx) -> Result<std::vector<ServerEntry>> {
            // The bound is inclusive. Entries seen in the same second are sorted by the bytes of
            // ip and name, so the order is stable.
            Result<Rows> rows = tx.Exec("SELECT ip, name, owner, track, seen FROM servers WHERE seen >= $1 "
                                        "ORDER BY seen DESC, ip COLLATE \"C\", name COLLATE \"C\"",
                                        {std::to_string(since)});
            if (!rows) return Fail(rows.error());
            std::vector<ServerEntry> servers;
            for (int row = 0; row < PQntuples(rows->get()); ++row)
                servers.push_back({Text(rows->get(), row, 0), Text(rows->get(), row, 1), Text(rows->get(), row, 2),
                                   Text(rows->get(), row, 3), Number(rows->get(), row, 4)});
            return servers;
        });
    }

private:
    /// A connection of the pool, or a new one.
    Result<PGconn*> Take() {
        {
            // The lock covers only the list. Connecting, which may take seconds, happens outside
            // it and does not hold up other threads.
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                PGconn* connection = idle_.back();
                idle_.pop_back();
                return connection;
            }
        }
        // Values before "dbname" are defaults that the address may override.
        const char* keys[] = {"connect_timeout", "application_name", "client_encoding", "dbname", nullptr};
        const char* values[] = {"10", "torvex-raceweb", "UTF8", address_.c_str(), nullptr};
        // The final 1 lets the dbname value be a whole URI or a parameter string instead of a
        // plain name.
        PGconn* connection = PQconnectdbParams(keys, values, 1);
        if (PQstatus(connection) != CONNECTION_OK) {
            // Copied first, because PQfinish frees the connection together with its message.
            std::string why = FirstLine(PQerrorMessage(connection));
            PQfinish(connection);
            return Fail("cannot reach " + where_ + ": " + Scrub(why, PasswordOf(address_)));
        }
        // libpq prints notices to stderr by default, for example the one from CREATE TABLE IF NOT
        // EXISTS when the table is there already.
        PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
        return connection;
    }

    void DropIdle() {
        std::lock_guard lock(mutex_);
        for (PGconn* connection : idle_) PQfinish(connection);
        idle_.clear();
    }

    // Keeps a connection only when it is healthy and outside any transaction. One whose ROLLBACK
    // failed is closed, so the next caller never starts inside somebody else's transaction.
    void Give(PGconn* connection) {
        if (PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE) {
            std::lock_guard lock(mutex_);
            if (idle_.size() < kIdleConnections) {
                idle_.push_back(connection);
                return;
            }
        }
        PQfinish(connection);
    }

    /// Runs `body` in one transaction begun by `begin`: committed when it succeeds, rolled back
    /// when it fails. A connection found broken before the commit is replaced and the call
    /// run again, once; one lost during the commit leaves the outcome unknown and says so.
    template <class T, class Body>
    Result<T> Run(const char* begin, Body&& body) {
        // The second round is for a pooled connection that died while idle: its BEGIN fails, the
        // pool is emptied and the body runs on another connection. Bodies can therefore run twice
        // and must leave nothing changed outside the transaction.
        for (int attempt = 0;; ++attempt) {
            Result<PGconn*> connection = Take();
            if (!connection) return Fail(connection.error());
            Transaction tx(*connection, where_);
            bool committing = false;
            Result<T> out = [&]() -> Result<T> {
                if (Result<Rows> begun = tx.Exec(begin); !begun) return Fail(begun.error());
                // A body must return Fail as soon as a statement fails. PostgreSQL answers COMMIT
                // in an aborted transaction with a rollback and no error, which would look like
                // success here.
                Result<T> value = body(tx);
                if (!value) return value;
                // Set before COMMIT is sent. From then on a lost connection no longer proves that
                // nothing was stored, and a second run could store the change twice.
                committing = true;
                if (Result<Rows> committed = tx.Exec("COMMIT"); !committed) return Fail(committed.error());
                return value;
            }();
            if (PQstatus(*connection) == CONNECTION_BAD) {
                PQfinish(*connection);
                DropIdle();  // a restarted server or a dropped network leaves them all broken
                // The commit was confirmed before the connection broke, so the result stands.
                if (out) return out;
                if (!committing && attempt == 0) continue;
                return Fail(committing ? where_ + ": connection lost while committing, the change may or may not be stored"
                                       : out.error());
            }
            // Reached with a working connection, for refusals such as a wrong challenge as well as
            // for SQL errors. The outcome is not looked at because Give checks the transaction
            // state itself.
            if (!out) (void)tx.Exec("ROLLBACK");
            Give(*connection);
            return out;
        }
    }
    template <class Body>
    Status Write(Body&& body) {
        // Run needs a value to return, so success is carried as true; a Fail from the body still
        // causes the rollback.
        Result<bool> out = Run<bool>(kBeginWrite, [&](Transaction& tx) -> Result<bool> {
            Status status = body(tx);
            if (!status) return Fail(status.error());
            return true;
        });
        return out ? Ok() : Status(Fail(out.error()));
    }

    std::string address_;
    std::string where_;  // names the database in errors, without its password
    // Guards idle_ alone; the address and where_ do not change after construction.
    std::mutex mutex_;
    // Owns what is in it. A connection taken out belongs to the running call until Give or
    // PQfinish.
    std::vector<PGconn*> idle_;
};

}  // namespace

std::string MaskPassword(const std::string& address) {
    std::string masked = address;
    if (auto [start, length] = PasswordSpan(address); length > 0) masked.replace(start, length, "***");
    // A password may also come as a parameter: "...?password=..." or "password=... ".
    for (size_t at = masked.find("password="); at != std::string::npos; at = masked.find("password=", at + 1)) {
        // Counts as the parameter only at the start of the text or after '?', '&' or a space.
        if (at > 0 && std::string_view("?& ").find(masked[at - 1]) == std::string_view::npos) continue;
        // Nine is the length of "password=". In "host=db password=abc user=x" the value runs up to
        // the next space, which gives "host=db password=*** user=x".
        size_t start = at + 9;
        size_t end = std::min(masked.find_first_of("& ", start), masked.size());
        masked.replace(start, end - start, "***");
    }
    return masked;
}

Result<std::unique_ptr<Storage>> OpenPostgresStorage(const std::string& address) {
    auto store = std::make_unique<PostgresStorage>(address);
    // The first connection is made here, so an unreachable database or a newer schema shows up on
    // opening rather than at the first request.
    Status schema = store->CreateSchema();
    if (!schema) return Fail(schema.error());
    return std::unique_ptr<Storage>(std::move(store));
}

}  // namespace torvex::raceweb
