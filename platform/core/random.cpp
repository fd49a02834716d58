#include "platform/core/random.h"

#include <algorithm>

namespace hk {

namespace {

uint64_t SplitMix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t Rotl(uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

}  // namespace

void Random::Seed(uint64_t seed) {
    const uint64_t a = SplitMix64(seed);
    const uint64_t b = SplitMix64(seed);
    state_[0] = static_cast<uint32_t>(a);
    state_[1] = static_cast<uint32_t>(a >> 32);
    state_[2] = static_cast<uint32_t>(b);
    state_[3] = static_cast<uint32_t>(b >> 32);
    // An all-zero state would only ever produce zeros.
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 1;
}

uint32_t Random::NextU32() {
    const uint32_t result = Rotl(state_[1] * 5u, 7) * 9u;
    const uint32_t t = state_[1] << 9;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 11);
    return result;
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    // The span fits in 32 bits even for [INT_MIN, INT_MAX).
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
    // Lemire's multiply-and-reject: unbiased, and usually a single draw.
    uint64_t m = static_cast<uint64_t>(NextU32()) * span;
    auto low = static_cast<uint32_t>(m);
    if (low < span) {
        const uint32_t threshold = (0u - span) % span;
        while (low < threshold) {
            m = static_cast<uint64_t>(NextU32()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(m >> 32));
}

float Random::Range(float lo, float hi) {
    return MapUnit(lo, hi, Value());
}

float Random::UnitFromBits(uint32_t bits) {
    // 24 bits fill a float's mantissa exactly; dividing (not multiplying by a rounded
    // reciprocal) makes the largest draw land on 1 exactly.
    return static_cast<float>(bits >> 8) / 16777215.0f;
}

float Random::MapUnit(float lo, float hi, float t) {
    if (t <= 0.0f) return lo;
    if (t >= 1.0f) return hi;
    // Double keeps hi - lo from overflowing for ranges as wide as the float type; the clamp
    // keeps the final rounding to float from stepping past either end.
    const double value = static_cast<double>(lo) + (static_cast<double>(hi) - lo) * t;
    return std::clamp(static_cast<float>(value), std::min(lo, hi), std::max(lo, hi));
}

}  // namespace hk
