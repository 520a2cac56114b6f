#pragma once
// A Storage in memory for the service's tests: the interface's rules, a mutex, and a switch
// that makes every call fail like a lost database.

#include <atomic>
#include <functional>
#include <mutex>

#include "raceweb/storage.h"

namespace torvex::raceweb {

class MemoryStorage : public Storage {
public:
    Status AddKey(const std::string& name, const std::string& secretHash, UnixSeconds now) override;
    Result<std::vector<KeyInfo>> ListKeys() override;
    Result<bool> RevokeKey(const std::string& name) override;
    Result<bool> KeyValid(const std::string& secretHash) override;
    Status SetChallenge(const Challenge& challenge, UnixSeconds now) override;
    Result<std::optional<Challenge>> CurrentChallenge() override;
    Result<bool> ReportLap(const Lap& lap) override;
    using Storage::BestLap;
    using Storage::BestLaps;
    using Storage::PastChallenges;
    Result<std::optional<Lap>> BestLap(const std::string& challengeId, LapsCounted counted) override;
    Result<std::vector<Lap>> BestLaps(const std::string& challengeId, int limit, LapsCounted counted) override;
    Result<std::vector<PastChallenge>> PastChallenges(int limit, LapsCounted counted) override;
    Result<int64_t> AddReplay(const Lap& lap, const std::string& replay) override;
    Result<bool> SetReplayVerdict(int64_t id, ReplayState state, const std::string& reason) override;
    Result<std::optional<ReplayVerdict>> GetReplayVerdict(int64_t id) override;
    Result<std::optional<std::string>> VerifiedReplay(const Lap& lap) override;
    Status RegisterServer(const ServerEntry& entry) override;
    Result<std::vector<ServerEntry>> ServersSince(UnixSeconds since) override;

    /// Every call fails while set.
    std::atomic<bool> broken = false;
    /// Runs at the start of ReportLap, for a challenge set while a report is on its way.
    std::function<void()> beforeReport;

    /// What was stored, for checking that a refused request stored nothing.
    std::size_t LapCount();
    std::size_t ServerCount();
    /// The hashes held, for checking that no key is kept in the clear.
    std::vector<std::string> Hashes();

private:
    struct Key {
        KeyInfo info;
        std::string hash;
    };
    struct KeptReplay {
        ReplayVerdict verdict;
        std::string bytes;
    };
    std::optional<Lap> BestOf(const std::string& challengeId, LapsCounted counted) const;
    /// `lap` with `verified` as the kept replays say.
    Lap Marked(Lap lap) const;

    std::mutex mutex_;
    std::vector<Key> keys_;
    std::vector<Challenge> challenges_;  // in the order set; the last is current
    std::vector<Lap> laps_;              // in the order reported
    std::vector<ServerEntry> servers_;
    std::vector<KeptReplay> replays_;  // id - 1 is the index
};

}  // namespace torvex::raceweb
