#pragma once
// The seedable random source. The simulation draws only from here, never from rand() or
// a clock, so a seeded run repeats exactly.

#include <cstdint>

namespace torvex {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    uint32_t NextU32();
    /// Uniform in [0, 1].
    float Value();
    /// Uniform in [min, max], both ends possible.
    float Range(float min, float max);
    /// Uniform integer in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive);

private:
    uint32_t s_[4] = {};
};

}  // namespace torvex
