#pragma once
// What the game reads on every call, kept for a moment: the current challenge with its record,
// and the keys found valid. The game's polling then reaches the store once per moment, not
// once per request. A record this process stores is seen at once; a change from elsewhere (an
// administrator, another service process) within `ttlS`. Thread-safe.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "raceweb/storage.h"

namespace torvex::raceweb {

class StoreCache {
public:
    struct Current {
        std::optional<Challenge> challenge;
        std::optional<Lap> best;  ///< the challenge's record
    };

    /// `ttlS` 0 reads the store every time. The record is the best of the laps `counted`.
    explicit StoreCache(double ttlS, LapsCounted counted = LapsCounted::All)
        : ttl_(std::chrono::duration<double>(ttlS)), counted_(counted) {}

    Result<Current> CurrentChallenge(Storage& storage);
    /// Whether the key with hash `hash` is valid. Only valid keys are kept, so unknown ones
    /// cannot fill the cache.
    Result<bool> KeyValid(Storage& storage, const std::string& hash);
    /// Drops the current challenge after this process changed it or its record.
    void ForgetChallenge();

private:
    using Clock = std::chrono::steady_clock;

    std::chrono::duration<double> ttl_;
    LapsCounted counted_;
    std::mutex mutex_;
    std::optional<Current> current_;
    Clock::time_point currentRead_;  // when current_ was read, or last forgotten
    std::map<std::string, Clock::time_point> validKeys_;  // hash -> when the store said so
};

}  // namespace torvex::raceweb
