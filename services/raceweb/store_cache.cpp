/*
 * Answers the current challenge and key checks from memory while an entry is younger than the time
 * limit, and asks the store otherwise. One mutex guards both caches but is released during store
 * calls, so several callers may read the same thing at once. Failed reads are returned and leave
 * the cache as it was.
 */
#include "raceweb/store_cache.h"

namespace torvex::raceweb {

Result<StoreCache::Current> StoreCache::CurrentChallenge(Storage& storage) {
    {
        std::lock_guard lock(mutex_);
        if (current_ && Clock::now() - currentRead_ < ttl_) return *current_;
    }
    // Read outside the lock: a slow store holds up only the requests that need it.
    Clock::time_point read = Clock::now();
    Result<std::optional<Challenge>> challenge = storage.CurrentChallenge();
    if (!challenge) return Fail(challenge.error());
    Current current{*challenge, std::nullopt};
    if (*challenge) {
        Result<std::optional<Lap>> best = storage.BestLap((*challenge)->id, counted_);
        if (!best) return Fail(best.error());
        current.best = std::move(*best);
    }
    std::lock_guard lock(mutex_);
    if (read >= currentRead_) {  // not read before a newer read or a forget
        current_ = current;
        currentRead_ = read;
    }
    return current;
}

Result<bool> StoreCache::KeyValid(Storage& storage, const std::string& hash) {
    {
        std::lock_guard lock(mutex_);
        auto it = validKeys_.find(hash);
        if (it != validKeys_.end() && Clock::now() - it->second < ttl_) return true;
    }
    Clock::time_point read = Clock::now();
    Result<bool> valid = storage.KeyValid(hash);
    if (!valid) return valid;
    std::lock_guard lock(mutex_);
    if (*valid)
        validKeys_[hash] = read;
    else
        validKeys_.erase(hash);
    return valid;
}

void StoreCache::ForgetChallenge() {
    std::lock_guard lock(mutex_);
    current_.reset();
    // Stamped even though nothing is held: a read begun at 10.0 s and overtaken by this at 10.2 s
    // is older, so CurrentChallenge does not keep it.
    currentRead_ = Clock::now();
}

}  // namespace torvex::raceweb
