#pragma once
// Invariants inside the game: what a scene builder or a caller guarantees, checked where it is
// relied on. A broken one is a bug, never a state to recover from, so it stops the program with
// the condition and the reason on standard error.
//
// Checked in debug builds and in builds configured with TORVEX_ASSERTIONS (the test build);
// compiled out otherwise, so an assertion must have no effect the program depends on.
// Outside input (files, packets, store values) is validated where it enters, never asserted.

#if !defined(NDEBUG) || defined(TORVEX_ASSERTIONS)
#define TORVEX_ASSERTS_ON 1
#else
#define TORVEX_ASSERTS_ON 0
#endif

namespace torvex::detail {
[[noreturn]] void AssertionFailed(const char* condition, const char* why, const char* file, int line);
}  // namespace torvex::detail

#if TORVEX_ASSERTS_ON
#define TORVEX_ASSERT(condition, why) \
    ((condition) ? static_cast<void>(0) : ::torvex::detail::AssertionFailed(#condition, why, __FILE__, __LINE__))
#else
#define TORVEX_ASSERT(condition, why) static_cast<void>(sizeof(static_cast<bool>(condition)))
#endif
