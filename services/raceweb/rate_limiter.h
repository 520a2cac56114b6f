#pragma once
// Requests per caller address: a token bucket each, refilled with the service's clock.
// Thread-safe.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "raceweb/storage.h"

namespace torvex::raceweb {

struct RateLimit {
    double burst = 60;          ///< requests a caller may make at once
    double perSecond = 10;      ///< (1/s) refill
    std::size_t tracked = 10000;  ///< addresses remembered; past it, full buckets are dropped
};

class RateLimiter {
public:
    explicit RateLimiter(RateLimit limit) : limit_(limit) {}

    /// From now on; what each caller has used of its burst stays used.
    void SetLimit(RateLimit limit);

    /// Takes one request's token from `caller`'s bucket; false when it is empty.
    bool Allow(std::string_view caller, UnixSeconds now);

private:
    struct Bucket {
        double tokens = 0;
        UnixSeconds refilled = 0;
    };
    void Refill(Bucket& bucket, UnixSeconds now) const;
    void Prune(UnixSeconds now);

    RateLimit limit_;
    std::mutex mutex_;
    std::map<std::string, Bucket, std::less<>> buckets_;
};

}  // namespace torvex::raceweb
