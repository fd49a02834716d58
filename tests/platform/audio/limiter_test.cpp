// The mix limiter: quiet sound passes untouched (one look-ahead late), loud sound never passes
// the ceiling, the gain goes down ahead of a peak without a jump and comes back up afterwards,
// and it never allocates while it limits (it runs in the sound card's callback).

#include "platform/audio/limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

// Every allocation of the test program but the aligned ones goes through here (all the forms
// that meet the same deletes, so a sanitizer sees them paired); those of a thread that is
// counting are counted.
namespace {
thread_local bool countingAllocations = false;
thread_local long allocations = 0;

void* Allocate(std::size_t size) noexcept {
    if (countingAllocations) ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

// GCC, inlining these into the tests, takes the free() for a mismatch with operator new: they are
// one family.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace hk {
namespace {

/// Allocations made by `run` on this thread.
template <class F>
long AllocationsIn(F&& run) {
    allocations = 0;
    countingAllocations = true;
    run();
    countingAllocations = false;
    return allocations;
}

constexpr int kRate = 48000;

/// A stereo sine of `amplitude` at `hz` for `seconds`, right channel half as loud.
std::vector<float> Sine(float amplitude, float hz, float seconds) {
    const int frames = static_cast<int>(seconds * kRate);
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float v =
            amplitude * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / kRate);
        out[2 * static_cast<size_t>(i)] = v;
        out[2 * static_cast<size_t>(i) + 1] = 0.5f * v;
    }
    return out;
}

float Peak(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

TEST(LimiterTest, QuietSoundPassesUntouchedOneLookAheadLate) {
    Limiter limiter(kRate, 2);
    const std::vector<float> in = Sine(0.5f, 440.0f, 0.2f);
    std::vector<float> out = in;
    limiter.Process(out.data(), static_cast<int>(out.size() / 2));
    const size_t lag = static_cast<size_t>(limiter.latencyFrames()) * 2;
    EXPECT_EQ(limiter.latencyFrames(), 240);  // 5 ms
    for (size_t i = 0; i < lag; ++i) ASSERT_EQ(out[i], 0.0f);
    for (size_t i = lag; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], in[i - lag]) << i;
    EXPECT_EQ(limiter.gain(), 1.0f);
}

TEST(LimiterTest, NothingPassesTheCeilingHoweverLoudOrSudden) {
    struct Case {
        const char* name;
        std::vector<float> in;
    };
    std::vector<float> click(2 * 4800, 0.0f);
    click[2 * 2400] = 8.0f;  // one wild sample
    click[2 * 2401 + 1] = -3.0f;
    std::vector<float> burst = Sine(0.3f, 220.0f, 0.5f);
    const std::vector<float> loud = Sine(2.5f, 220.0f, 0.1f);
    std::copy(loud.begin(), loud.end(), burst.begin() + 2 * 12000);
    const Case cases[] = {
        {"a loud sine", Sine(3.0f, 100.0f, 0.3f)},
        {"a click", click},
        {"a burst in a quiet passage", burst},
        {"just over", Sine(0.9f, 1000.0f, 0.3f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Limiter limiter(kRate, 2, LimiterSettings{-1.0f, 0.005f, 0.15f});
        std::vector<float> out = c.in;
        // In uneven pieces, as a sound card asks for them.
        size_t at = 0;
        for (int piece : {1, 17, 511, 1024, 100000}) {
            const size_t frames = std::min(static_cast<size_t>(piece), (out.size() - at) / 2);
            limiter.Process(out.data() + at, static_cast<int>(frames));
            at += frames * 2;
        }
        EXPECT_LE(Peak(out), limiter.ceiling());
        EXPECT_NEAR(limiter.ceiling(), 0.8913f, 1e-4f);  // -1 dBFS
    }
}

TEST(LimiterTest, LimitsWithoutAllocatingWhateverComesIn) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> nanBursts = Sine(1.2f, 440.0f, 2.0f);
    for (size_t at = 0; at + 2000 < nanBursts.size(); at += 9000) {
        std::fill_n(nanBursts.begin() + static_cast<std::ptrdiff_t>(at), 2000, kNaN);
    }
    nanBursts[7] = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> in;
        bool limits;  // whether the gain has to go down
    };
    const Case cases[] = {
        {"silence", std::vector<float>(2 * 96000, 0.0f), false},
        {"a 0.85 peak, under the ceiling", Sine(0.85f, 440.0f, 2.0f), false},
        {"a 1.5 times overload", Sine(1.5f * 0.8913f, 440.0f, 2.0f), true},
        {"bursts of NaN in a loud sine", nanBursts, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Limiter limiter(kRate, 2);
        std::vector<float> out = c.in;
        float lowestGain = 1.0f;
        // In pieces of a sound card's size: every piece is one callback.
        const long made = AllocationsIn([&] {
            for (size_t at = 0; at < out.size(); at += 2 * 512) {
                const size_t frames = std::min<size_t>(512, (out.size() - at) / 2);
                limiter.Process(out.data() + at, static_cast<int>(frames));
                lowestGain = std::min(lowestGain, limiter.gain());
            }
        });
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
        EXPECT_LE(Peak(out), limiter.ceiling());
        EXPECT_EQ(lowestGain < 1.0f, c.limits) << lowestGain;
    }
}

TEST(LimiterTest, TheGainGoesDownAheadOfAPeakSmoothlyAndComesBack) {
    Limiter limiter(kRate, 2);
    std::vector<float> in = Sine(0.4f, 300.0f, 1.0f);
    const std::vector<float> loud = Sine(1.6f, 300.0f, 0.05f);
    std::copy(loud.begin(), loud.end(), in.begin() + 2 * 24000);  // at 0.5 s
    std::vector<float> gains;
    std::vector<float> out = in;
    for (size_t f = 0; f < out.size() / 2; ++f) {
        limiter.Process(out.data() + 2 * f, 1);
        gains.push_back(limiter.gain());
    }
    // Untouched long before; fully down during the loud part; no step bigger than a look-ahead's
    // share of the reduction; most of the way back up 0.3 s later.
    EXPECT_EQ(gains[20000], 1.0f);
    EXPECT_LT(gains[24000 + 240 + 1000], 0.6f);
    float biggestStep = 0.0f;
    for (size_t i = 1; i < gains.size(); ++i)
        biggestStep = std::max(biggestStep, std::fabs(gains[i] - gains[i - 1]));
    EXPECT_LT(biggestStep, 0.5f / 240.0f * 1.01f);
    EXPECT_GT(gains[24000 + 2400 + 14400], 0.95f);
    // The quiet part after it comes out at its own level again.
    EXPECT_NEAR(Peak(out, 2 * 44000, 2 * 46000), 0.4f, 0.02f);
}

TEST(LimiterTest, ALimitedLoopStaysInPlaceAndSeamless) {
    // A whole number of cycles, so it loops; loud right at its start and end.
    std::vector<float> loop(48000);
    for (size_t i = 0; i < loop.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float envelope = 0.3f + 1.2f * std::pow(std::cos(3.14159265f * t), 8.0f);
        loop[i] = envelope * std::sin(2.0f * 3.14159265f * 170.0f * t);
    }
    const std::vector<float> before = loop;
    LimitLoop(loop, kRate);
    EXPECT_LE(Peak(loop), 0.8913f);
    float largestStep = 0.0f;
    for (size_t i = 1; i < loop.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(loop[i] - loop[i - 1]));
    EXPECT_LE(std::fabs(loop.front() - loop.back()), 1.05f * largestStep) << "no jump at the seam";
    // Not delayed: the quiet middle lines up with the original, sample for sample (the gain is
    // all but back to 1 there).
    for (size_t i = 20000; i < 28000; ++i) ASSERT_NEAR(loop[i], before[i], 1e-3f) << i;
}

}  // namespace
}  // namespace hk
