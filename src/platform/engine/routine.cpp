/*
 * Advances a suspended coroutine once its wait is over and logs an exception that escapes it.
 */
#include "platform/engine/routine.h"

#include <exception>
#include <string>

#include "platform/engine/log.h"

namespace torvex {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrown only to tell the types apart; returning normally leads to the final suspend, so
        // done() turns true.
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Log::Write(std::string("Routine ended by an error: ") + e.what());
    } catch (...) {
        Log::Write("Routine ended by an unknown error");
    }
}

bool Routine::Tick(float scaledDt) {
    if (done()) return false;
    auto& p = handle_.promise();
    p.secondsLeft -= scaledDt;
    if (p.resumeWhen && !p.resumeWhen()) return false;
    // Cleared before resuming, because the next co_await stores its own condition during resume().
    p.resumeWhen = nullptr;
    handle_.resume();
    return true;
}

}  // namespace torvex
