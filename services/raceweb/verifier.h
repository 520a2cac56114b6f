#pragma once
// The replays waiting to be checked, and the few threads that check them: off the request
// threads, with limits of their own. A request only stores the replay and queues it; a full
// queue or a caller sending too often is refused at once, so a flood of replays costs the
// other routes nothing but those refusals.
//
//   Verifier verifier(store, {}, &CheckLapReplay, clock, log);
//   Verifier::Admitted in = verifier.Submit(caller, claim, bytes);  // on a request thread

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/result.h"
#include "raceweb/rate_limiter.h"
#include "raceweb/storage.h"

namespace torvex::raceweb {

struct VerifyLimits {
    unsigned queue = 32;     ///< replays waiting at most, beside those being checked
    unsigned workers = 1;    ///< threads checking replays: the CPU the checks may take
    RateLimit rate{4, 0.1};  ///< replays per caller address: 4 at once, then one each 10 s
};

class Verifier {
public:
    /// Ok, or why the replay does not prove the lap (lap_check.h). Runs on a worker thread.
    using Check = std::function<Status(const Lap& claim, std::string_view replay)>;
    using Clock = std::function<UnixSeconds()>;
    using LogSink = std::function<void(std::string_view line)>;

    /// `storage` must outlive the verifier. `onVerified` runs on a worker after a replay is
    /// verified (a record may have changed).
    Verifier(Storage& storage, VerifyLimits limits, Check check, Clock clock, LogSink log,
             std::function<void()> onVerified = {});
    /// Lets the checks under way end; those still waiting stay queued in the store.
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    enum class Admission { Queued, QueueFull, TooOften, StoreFailed };
    struct Admitted {
        Admission admission = Admission::Queued;
        int64_t id = 0;     ///< the replay's, when queued
        std::string error;  ///< the store's, when it failed
    };
    /// Keeps `replay` for `claim` and queues its check; or refuses it at once. Thread-safe.
    Admitted Submit(std::string_view caller, const Lap& claim, std::string replay);

    /// Waits until no replay is waiting or being checked (tests, benchmarks, the end).
    void WaitIdle();
    /// Replays waiting or being checked.
    std::size_t Busy();
    /// Whether a replay sent now would be refused for want of room.
    bool Full();

private:
    struct Job {
        int64_t id;
        Lap claim;
        std::string replay;
    };
    void Work();

    Storage& storage_;
    VerifyLimits limits_;
    Check check_;
    Clock clock_;
    LogSink log_;
    std::function<void()> onVerified_;
    RateLimiter limiter_;

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    std::size_t admitted_ = 0;  // taken in and not yet judged: the queue's fill
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace torvex::raceweb
