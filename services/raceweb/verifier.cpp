/*
 * Takes in replays on the callers' threads and judges them on worker threads. Submit reserves a
 * place, stores the replay and queues a job; Work takes the job, runs the check, stores the
 * verdict and gives the place back. One mutex guards the job queue, the count of places, the rate
 * limiter and the stop flag, and it is not held during store calls or checks.
 */
#include "raceweb/verifier.h"

#include <exception>

#include "raceweb/text.h"

namespace torvex::raceweb {

Verifier::Verifier(Storage& storage, VerifyLimits limits, Check check, Clock clock, LogSink log,
                   std::function<void()> onVerified)
    : storage_(storage),
      limits_(limits),
      check_(std::move(check)),
      clock_(std::move(clock)),
      log_(std::move(log)),
      onVerified_(std::move(onVerified)),
      limiter_(limits.rate) {
    // Started in the constructor's body, when every member the threads use is already built.
    for (unsigned i = 0; i < std::max(limits_.workers, 1u); ++i) workers_.emplace_back([this] { Work(); });
}

Verifier::~Verifier() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

Verifier::Admitted Verifier::Submit(std::string_view caller, const Lap& claim, std::string replay) {
    {
        std::lock_guard lock(mutex_);
        // The queue's room first: a full queue refuses without using the caller's allowance.
        if (admitted_ >= limits_.queue + workers_.size()) return {Admission::QueueFull, 0, {}};  // as Full()
        if (!limiter_.Allow(caller, clock_())) return {Admission::TooOften, 0, {}};
        // Reserved before the unlocked store call, so parallel callers cannot overfill the queue:
        // with 32 waiting places and 1 worker, the 34th replay is refused.
        ++admitted_;
    }
    Result<int64_t> id = storage_.AddReplay(claim, replay);
    std::lock_guard lock(mutex_);
    if (!id) {
        --admitted_;
        // This may have been the last place taken, which WaitIdle is waiting for.
        idle_.notify_all();
        return {Admission::StoreFailed, 0, id.error()};
    }
    jobs_.push_back({*id, claim, std::move(replay)});
    wake_.notify_one();
    return {Admission::Queued, *id, {}};
}

void Verifier::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return admitted_ == 0; });
}

bool Verifier::Full() {
    std::lock_guard lock(mutex_);
    return admitted_ >= limits_.queue + workers_.size();
}

std::size_t Verifier::Busy() {
    std::lock_guard lock(mutex_);
    return admitted_;
}

void Verifier::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tested before the queue, so stopping leaves the waiting jobs untouched.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Status checked = Fail("the check failed");
        try {
            checked = check_(job.claim, job.replay);
        } catch (const std::exception& e) {
            // An exception that left the thread would end the process; here it only refuses this
            // replay.
            checked = Fail(std::string("the check failed: ") + e.what());
        }
        const ReplayState state = checked ? ReplayState::Verified : ReplayState::Refused;
        const std::string reason = checked ? std::string() : checked.error();
        Result<bool> stored = storage_.SetReplayVerdict(job.id, state, reason);
        std::string line = "replay " + std::to_string(job.id) + " (" + LogSafe(job.claim.challengeId, 64) + ", " +
                           std::to_string(job.claim.timeMs) + " ms): " + std::string(ReplayStateName(state));
        if (!checked) line += ": " + LogSafe(reason, 300);
        if (!stored) line += "; its verdict was not stored: " + stored.error();
        log_(line);
        if (checked && stored && onVerified_) onVerified_();
        std::lock_guard lock(mutex_);
        // Given back last, so WaitIdle returns only after the verdict, the log line and the
        // callback are done.
        --admitted_;
        idle_.notify_all();
    }
}

}  // namespace torvex::raceweb
