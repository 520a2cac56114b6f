/*
 * Prints the broken condition with its place and reason, then aborts, so control never returns to
 * the caller.
 */
#include "platform/engine/assert.h"

#include <cstdio>
#include <cstdlib>

namespace torvex::detail {

void AssertionFailed(const char* condition, const char* why, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, why);
    std::fflush(stderr);
    std::abort();
}

}  // namespace torvex::detail
