#pragma once
// What the race web service keeps: API keys (their hashes only), challenges with their laps
// and the replays sent to prove them, and the multiplayer servers' list. One interface, two stores: SQLite in one file (one
// machine) and PostgreSQL (several service processes on one database).
//
// Every call is one transaction. A call that returns success has committed: a lap that
// ReportLap acknowledged survives a kill of the process right after it. Calls may come from
// several threads at once; each store serialises or pools connections as it needs.
//
//   Result<std::unique_ptr<Storage>> store = OpenStorage("postgresql://torvex@/raceweb?host=/tmp");
//   if (!store) return Fail(store.error());
//   (*store)->SetChallenge({"Monaco 1", "MonacoGP"}, now);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/result.h"

namespace torvex::raceweb {

/// Seconds since the Unix epoch. Callers pass the time in, so tests choose it.
using UnixSeconds = int64_t;

struct KeyInfo {
    std::string name;
    UnixSeconds created = 0;
    bool revoked = false;
};

struct Challenge {
    std::string id;     ///< its name, as clients see it in `challenge_id`
    std::string track;  ///< a challenge track identifier of the catalogue ("MonacoGP")
};

/// One lap as reported, already checked.
struct Lap {
    std::string challengeId;
    std::string track;
    std::string username;
    std::string userNumber;  ///< four digits, as text
    int64_t timeMs = 0;
    UnixSeconds at = 0;      ///< when it was reported
    /// As read back: a verified replay of this lap (same challenge, track, driver and time) is
    /// kept. Not written by ReportLap.
    bool verified = false;
};

/// Which laps count for a challenge's record and its best laps.
enum class LapsCounted { All, Verified };

/// Where a replay sent for a lap stands.
enum class ReplayState { Queued, Verified, Refused };

/// "queued", "verified" or "refused": how the stores and the replies write a state.
std::string_view ReplayStateName(ReplayState state);
/// The state named `name`; Refused for a name of none.
ReplayState ReplayStateNamed(std::string_view name);

/// A replay sent for a lap, without its bytes.
struct ReplayVerdict {
    Lap lap;  ///< the lap it was sent for, as claimed
    ReplayState state = ReplayState::Queued;
    std::string reason;  ///< why it was refused; empty otherwise
};

/// A past challenge and the lap that won it (none when nobody drove it).
struct PastChallenge {
    Challenge challenge;
    std::optional<Lap> winner;
};

struct ServerEntry {
    std::string ip;    ///< dotted IPv4
    std::string name;
    std::string owner;
    std::string track;
    UnixSeconds seen = 0;  ///< its last registration
};

class Storage {
public:
    virtual ~Storage() = default;

    /// Stores a new key by the hash of its secret. Fails when `name` is taken.
    virtual Status AddKey(const std::string& name, const std::string& secretHash, UnixSeconds now) = 0;
    /// Every key, revoked ones too, by name.
    virtual Result<std::vector<KeyInfo>> ListKeys() = 0;
    /// Revokes the key `name`: false when there is no such key that is not already revoked.
    virtual Result<bool> RevokeKey(const std::string& name) = 0;
    /// Whether a key with this hash exists and is not revoked.
    virtual Result<bool> KeyValid(const std::string& secretHash) = 0;

    /// Makes `challenge` the current one; the one before becomes past. Setting the current id
    /// again only changes its track when it differs. Fails on an id used by a past challenge.
    virtual Status SetChallenge(const Challenge& challenge, UnixSeconds now) = 0;
    /// The current challenge; nothing before the first is set.
    virtual Result<std::optional<Challenge>> CurrentChallenge() = 0;
    /// Stores a lap of the current challenge; true when it is the challenge's new record (the
    /// best time; on a tie the earlier lap keeps the record). Fails, storing nothing, when
    /// `challengeId` and `track` are not the current challenge's: one set between the caller's
    /// check and this call wins.
    virtual Result<bool> ReportLap(const Lap& lap) = 0;
    /// The record of challenge `id`, among the laps `counted`.
    virtual Result<std::optional<Lap>> BestLap(const std::string& challengeId, LapsCounted counted) = 0;
    /// Each driver's (username and user number) best lap of challenge `id` among the laps
    /// `counted`, fastest first, ties by the earlier lap; at most `limit`.
    virtual Result<std::vector<Lap>> BestLaps(const std::string& challengeId, int limit, LapsCounted counted) = 0;
    /// Challenges before the current one, the latest first, each won by its best lap
    /// `counted`; at most `limit`.
    virtual Result<std::vector<PastChallenge>> PastChallenges(int limit, LapsCounted counted) = 0;

    Result<std::optional<Lap>> BestLap(const std::string& challengeId) { return BestLap(challengeId, LapsCounted::All); }
    Result<std::vector<Lap>> BestLaps(const std::string& challengeId, int limit) {
        return BestLaps(challengeId, limit, LapsCounted::All);
    }
    Result<std::vector<PastChallenge>> PastChallenges(int limit) { return PastChallenges(limit, LapsCounted::All); }

    /// Keeps `replay` (bytes) sent for `lap`, queued to be checked; its id.
    virtual Result<int64_t> AddReplay(const Lap& lap, const std::string& replay) = 0;
    /// What the check made of replay `id`: Verified keeps its bytes, Refused drops them and
    /// keeps `reason`. False when there is no replay `id`.
    virtual Result<bool> SetReplayVerdict(int64_t id, ReplayState state, const std::string& reason) = 0;
    /// Replay `id` as it stands; nothing when there is none.
    virtual Result<std::optional<ReplayVerdict>> GetReplayVerdict(int64_t id) = 0;
    /// The bytes of the earliest verified replay of `lap` (same challenge, track, driver and
    /// time); nothing when none is kept.
    virtual Result<std::optional<std::string>> VerifiedReplay(const Lap& lap) = 0;

    /// Adds the server, or refreshes the entry with the same ip and name (owner, track, seen).
    virtual Status RegisterServer(const ServerEntry& entry) = 0;
    /// Entries seen at or after `since`, the latest first. Older ones may be deleted: each
    /// registration drops the entries not refreshed for a day before it.
    virtual Result<std::vector<ServerEntry>> ServersSince(UnixSeconds since) = 0;
};

/// Whether opening may make a new store. `init` makes stores; a service that finds none where
/// one is expected must say so, not start afresh on an empty one.
enum class StoreOpening { MayCreate, MustExist };

/// A "postgresql://" (or "postgres://") address, or else a SQLite file path (WAL; the file is
/// created when missing and allowed, in a folder that must exist). A SQLite store whose file is
/// deleted or replaced while open fails every call from then on. Values are text without NUL
/// characters.
Result<std::unique_ptr<Storage>> OpenStorage(const std::string& database,
                                             StoreOpening how = StoreOpening::MayCreate);

}  // namespace torvex::raceweb
