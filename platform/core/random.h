#pragma once
// Seeded random draws that come out the same on every compiler and standard library, so a scene
// run with the same seed and the same input plays out the same way.

#include <cstdint>

namespace hk {

/// xoshiro128** generator, seeded through splitmix64; cheap to copy, one per scene run.
class Random {
public:
    /// Starts the sequence that belongs to this seed.
    explicit Random(uint64_t seed = 0) { Seed(seed); }

    /// Restarts the generator at the start of the sequence of this seed.
    void Seed(uint64_t seed);

    /// Next raw 32-bit draw; every other draw is built on it.
    uint32_t NextU32();

    /// Integer in [lo, hi): hi is never drawn; lo when hi <= lo.
    int Range(int lo, int hi);

    /// Float in [lo, hi], both ends reachable; lo > hi draws from [hi, lo] the same way.
    float Range(float lo, float hi);

    /// Float in [0, 1], both ends reachable.
    float Value() { return UnitFromBits(NextU32()); }

    /// Maps a raw draw to [0, 1]: 0 gives exactly 0, the largest draw exactly 1.
    static float UnitFromBits(uint32_t bits);

    /// Maps a unit value t in [0, 1] to [lo, hi]: t = 0 gives lo and t = 1 gives hi exactly.
    static float MapUnit(float lo, float hi, float t);

private:
    uint32_t state_[4] = {};
};

}  // namespace hk
