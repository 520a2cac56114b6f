#include "raceweb/rate_limiter.h"

#include <algorithm>

namespace torvex::raceweb {

void RateLimiter::Refill(Bucket& bucket, UnixSeconds now) const {
    // A clock that steps back refills nothing rather than draining the bucket.
    if (now > bucket.refilled) {
        bucket.tokens = std::min(limit_.burst, bucket.tokens + static_cast<double>(now - bucket.refilled) * limit_.perSecond);
        bucket.refilled = now;
    }
}

void RateLimiter::Prune(UnixSeconds now) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        Refill(it->second, now);
        it = it->second.tokens >= limit_.burst ? buckets_.erase(it) : std::next(it);
    }
}

void RateLimiter::SetLimit(RateLimit limit) {
    std::lock_guard lock(mutex_);
    // What each caller has used stays used: a raised burst gives its headroom at once, a
    // lowered one takes it away, and nobody goes below an empty bucket.
    const double change = limit.burst - limit_.burst;
    limit_ = limit;
    for (auto& [caller, bucket] : buckets_) bucket.tokens = std::clamp(bucket.tokens + change, 0.0, limit_.burst);
}

bool RateLimiter::Allow(std::string_view caller, UnixSeconds now) {
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(caller);
    if (it == buckets_.end()) {
        if (buckets_.size() >= limit_.tracked) Prune(now);
        // Past the bound with every bucket in use, a newcomer goes untracked: the connection
        // limits still hold, and the memory stays bounded.
        if (buckets_.size() >= limit_.tracked) return true;
        it = buckets_.emplace(std::string(caller), Bucket{limit_.burst, now}).first;
    }
    Refill(it->second, now);
    if (it->second.tokens < 1) return false;
    it->second.tokens -= 1;
    return true;
}

}  // namespace torvex::raceweb
