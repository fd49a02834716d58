/*
 * Checks a seeded generator at two levels: the raw 32-bit stream against recorded values, and the
 * integer and float ranges it gives. Tests that draw seed their own Random with fixed numbers, so
 * even the statistical checks repeat exactly and no test depends on another. Integer ranges leave
 * out the upper end, while float ranges include both. Random draws would seldom hit the float
 * ends, so the last tests pass extreme raw values straight to UnitFromBits and MapUnit.
 */
#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <vector>

namespace hk {
namespace {

// Gives each die face an expected 10000 draws, with an allowed error of 1000.
constexpr int kDraws = 60000;

// ---- Sequence ----

TEST(RandomSequence, FixedSeedGivesTheRecordedSequence) {
    // Replays and saved seeds depend on this sequence never changing between builds.
    struct Case {
        uint64_t seed;
        std::array<uint32_t, 5> first;
    };
    // Seed 0 must give a mixed stream like the others, not a run of zeros.
    const Case cases[] = {
        {0, {0xdec9045du, 0x9a089d75u, 0xab77d362u, 0xc3e16405u, 0x5c95a8dau}},
        {1, {0x650941bau, 0x54d30301u, 0x25d2f321u, 0x3fabdca9u, 0x2ab8e0a6u}},
        {0xDEADBEEF, {0xa9c3d393u, 0x9d8f8341u, 0x818871d8u, 0x7e10181eu, 0xf4a6c4a7u}},
    };
    for (const Case& c : cases) {
        Random random(c.seed);
        for (uint32_t expected : c.first)
            EXPECT_EQ(random.NextU32(), expected) << "seed " << c.seed;
    }
}

// The three kinds alternate, so whatever state one kind of draw leaves behind must carry into the
// next alike in both generators.
TEST(RandomSequence, SameSeedRepeatsEveryKindOfDraw) {
    Random a(42);
    Random b(42);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(a.Range(-7, 13), b.Range(-7, 13));
        ASSERT_EQ(a.Range(-2.5f, 9.0f), b.Range(-2.5f, 9.0f));
        ASSERT_EQ(a.Value(), b.Value());
    }
}

TEST(RandomSequence, DifferentSeedsDiffer) {
    // 0x100000000 shares its low 32 bits with 0, and UINT64_MAX with 0xFFFFFFFF, so a seed cut to
    // 32 bits would repeat a run.
    const uint64_t seeds[] = {0, 1, 2, 42, 0xFFFFFFFFull, 0x100000000ull, UINT64_MAX};
    std::vector<std::vector<uint32_t>> runs;
    for (uint64_t seed : seeds) {
        Random random(seed);
        std::vector<uint32_t>& run = runs.emplace_back();
        for (int i = 0; i < 8; ++i) run.push_back(random.NextU32());
    }
    // Whole runs of eight are compared, so a single draw shared by two seeds is allowed.
    for (size_t i = 0; i < runs.size(); ++i)
        for (size_t j = i + 1; j < runs.size(); ++j)
            EXPECT_NE(runs[i], runs[j]) << "seeds " << seeds[i] << " and " << seeds[j];
}

TEST(RandomSequence, SeedRestartsAndCopiesContinueAlike) {
    Random random(7);
    const uint32_t first = random.NextU32();
    random.NextU32();
    // The copy has its own state. Were it shared, the next line would compare the third draw with
    // the fourth.
    Random copy = random;
    EXPECT_EQ(copy.NextU32(), random.NextU32());
    random.Seed(7);
    EXPECT_EQ(random.NextU32(), first);
}

// ---- Integer ranges ----

TEST(RandomIntRange, DieRollGivesEveryFaceAndNeverTheUpperEnd) {
    Random random(3);
    std::array<int, 6> counts{};
    for (int i = 0; i < kDraws; ++i) {
        const int v = random.Range(0, 6);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6) << "the upper end is excluded";
        // The asserts above leave the test before an out-of-range v could index past the array.
        ++counts[static_cast<size_t>(v)];
    }
    // Loose enough never to trip on a fair generator, tight enough to catch a biased mapping.
    for (int count : counts) EXPECT_NEAR(count, kDraws / 6, kDraws / 60);
}

TEST(RandomIntRange, StaysInsideHalfOpenRange) {
    struct Case {
        int lo, hi;
    };
    // From INT_MIN to INT_MAX the width is 2^32 - 1, too large for int. Ranges of width one, such
    // as {5, 6}, can only give lo.
    const Case cases[] = {{-3, 2},
                          {5, 6},
                          {-1, 0},
                          {INT_MIN, INT_MAX},
                          {INT_MAX - 1, INT_MAX},
                          {INT_MIN, INT_MIN + 3},
                          {0, 1 << 30}};
    Random random(11);
    for (const Case& c : cases) {
        for (int i = 0; i < 2000; ++i) {
            const int v = random.Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo) << "[" << c.lo << ", " << c.hi << ")";
            ASSERT_LT(v, c.hi) << "[" << c.lo << ", " << c.hi << ")";
        }
    }
}

TEST(RandomIntRange, EmptyOrReversedRangeGivesLo) {
    struct Case {
        int lo, hi;
    };
    // The width of {4, 3} is -1, which taken as unsigned would be 4294967295, so such ranges need
    // handling before any width is used.
    const Case cases[] = {{4, 4}, {4, 3}, {0, INT_MIN}, {INT_MAX, INT_MAX}, {-5, -9}};
    Random random(5);
    for (const Case& c : cases) EXPECT_EQ(random.Range(c.lo, c.hi), c.lo);
}

// ---- Float ranges ----

TEST(RandomFloatRange, DrawsStayInsideClosedRange) {
    struct Case {
        float lo, hi;
    };
    // Near 100 floats lie about 7.6e-6 apart, so the fourth range holds just its two ends. For the
    // FLT_MAX pair, hi - lo overflows to infinity.
    const Case cases[] = {
        {0.0f, 1.0f},        {0.1f, 0.3f}, {-1.0f, 1.0f}, {100.0f, 100.0f + 1e-5f},
        {-FLT_MAX, FLT_MAX}, {5.0f, 2.0f}, {3.0f, 3.0f}};
    Random random(9);
    for (const Case& c : cases) {
        // Unlike integers, a reversed float range still spreads its draws: {5, 2} gives values
        // from 2 to 5.
        const float low = c.lo < c.hi ? c.lo : c.hi;
        const float high = c.lo < c.hi ? c.hi : c.lo;
        for (int i = 0; i < 5000; ++i) {
            const float v = random.Range(c.lo, c.hi);
            ASSERT_GE(v, low) << "[" << c.lo << ", " << c.hi << "]";
            ASSERT_LE(v, high) << "[" << c.lo << ", " << c.hi << "]";
        }
    }
}

TEST(RandomFloatRange, UnitValueStaysInsideZeroToOne) {
    Random random(13);
    double sum = 0;
    for (int i = 0; i < kDraws; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    // The mean of 60000 even draws strays by about 0.0012, so 0.01 leaves ample room.
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

TEST(RandomFloatRange, SmallestAndLargestRawDrawsMapToTheEnds) {
    EXPECT_EQ(Random::UnitFromBits(0), 0.0f);
    EXPECT_EQ(Random::UnitFromBits(UINT32_MAX), 1.0f);
    // Floats just below 2^32 lie 256 apart, so a step of 256 is sure to give a smaller float.
    EXPECT_LT(Random::UnitFromBits(UINT32_MAX - 256), 1.0f) << "only the top draw reaches 1";
    EXPECT_GT(Random::UnitFromBits(256), 0.0f) << "only the bottom draw reaches 0";
}

TEST(RandomFloatRange, BothEndsAreReachedExactly) {
    // Pairs where lo + (hi - lo) * 1 rounds away from hi in float.
    struct Case {
        float lo, hi;
    };
    // In the reversed pair the top draw still maps to hi, here the smaller number: the ends follow
    // the argument order, not the size.
    const Case cases[] = {{0.1f, 0.3f},   {-0.7f, 0.1f},       {1e-8f, 1e8f},
                          {-3.3f, -1.1f}, {-FLT_MAX, FLT_MAX}, {9.0f, -0.2f}};
    const float top = Random::UnitFromBits(UINT32_MAX);
    const float bottom = Random::UnitFromBits(0);
    const float almostTop = Random::UnitFromBits(UINT32_MAX - 256);
    for (const Case& c : cases) {
        EXPECT_EQ(Random::MapUnit(c.lo, c.hi, top), c.hi) << "[" << c.lo << ", " << c.hi << "]";
        EXPECT_EQ(Random::MapUnit(c.lo, c.hi, bottom), c.lo) << "[" << c.lo << ", " << c.hi << "]";
        // Just short of the end, rounding could still overshoot; landing on the end itself is
        // allowed.
        const float nearTop = Random::MapUnit(c.lo, c.hi, almostTop);
        EXPECT_LE(nearTop, c.lo < c.hi ? c.hi : c.lo);
        EXPECT_GE(nearTop, c.lo < c.hi ? c.lo : c.hi);
    }
}

}  // namespace
}  // namespace hk
