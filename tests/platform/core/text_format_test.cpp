#include "platform/core/text_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace hk {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(RoundHalfEven, RoundsToNearestAndHalvesToEven) {
    struct Case {
        float value;
        int expected;
    };
    const Case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {0.5f, 0},
        {1.5f, 2},
        {2.5f, 2},
        {3.5f, 4},
        {-0.5f, 0},
        {-1.5f, -2},
        {-2.5f, -2},
        {-3.5f, -4},
        {2.4999998f, 2},
        {2.5000002f, 3},
        {-2.5000002f, -3},
        {0.49999997f, 0},
        {7.0f, 7},
        {1e9f, 1000000000},
        {8388609.0f, 8388609},
        {-8388609.0f, -8388609},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(RoundHalfEven, OutOfRangeAndNaNDoNotOverflow) {
    struct Case {
        float value;
        int expected;
    };
    const Case cases[] = {
        {kNaN, 0},           {kInf, INT_MAX},          {-kInf, INT_MIN},         {FLT_MAX, INT_MAX},
        {-FLT_MAX, INT_MIN}, {2147483648.0f, INT_MAX}, {-2147483648.0f, INT_MIN}};
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(ClockText, DropsTheFractionAndPadsSeconds) {
    struct Case {
        float seconds;
        const char* expected;
    };
    const Case cases[] = {
        {0.0f, "0:00"},
        {-0.0f, "0:00"},
        {0.999f, "0:00"},
        {9.5f, "0:09"},
        {10.0f, "0:10"},
        {59.999f, "0:59"},
        {std::nextafter(60.0f, 0.0f), "0:59"},
        {60.0f, "1:00"},
        {65.9f, "1:05"},
        {75.5f, "1:15"},
        {599.99f, "9:59"},
        {725.0f, "12:05"},
        {3599.5f, "59:59"},
        {3600.0f, "60:00"},
        {6000.0f, "100:00"},
        {600000.0f, "10000:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(ClockText(c.seconds), c.expected) << c.seconds;
}

TEST(ClockText, NegativeTimesFloorBothParts) {
    // Minutes floor towards minus infinity, so the seconds part stays in 0..59.
    struct Case {
        float seconds;
        const char* expected;
    };
    const Case cases[] = {{-0.5f, "-1:59"}, {-60.0f, "-1:00"}, {-61.0f, "-2:59"}};
    for (const Case& c : cases) EXPECT_EQ(ClockText(c.seconds), c.expected) << c.seconds;
}

TEST(ClockText, NonFiniteAndHugeTimesStillGiveAClock) {
    EXPECT_EQ(ClockText(kNaN), "0:00");
    EXPECT_EQ(ClockText(kInf), "0:00");
    EXPECT_EQ(ClockText(-kInf), "0:00");
    const std::string huge = ClockText(FLT_MAX);
    ASSERT_GE(huge.size(), 4u);
    EXPECT_EQ(huge.find_first_not_of("0123456789"), huge.size() - 3) << huge;
}

TEST(ShortestFloat, WritesTheShortestTextThatReadsBack) {
    struct Case {
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {0.1f, "0.1"},
        {75.5f, "75.5"},
        {-2.25f, "-2.25"},
        {1e20f, "1e+20"},
        {1.5e-7f, "1.5e-07"},
        {123456.0f, "123456"},
        {0.3f, "0.3"},
        {16777216.0f, "16777216"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {kNaN, "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortestFloat(c.value), c.expected) << c.value;
}

TEST(ShortestFloat, RoundTripsAwkwardValues) {
    const float values[] = {FLT_MAX,       FLT_MIN,      FLT_TRUE_MIN,
                            1.0f / 3.0f,   61.3f,        std::nextafter(1.0f, 2.0f),
                            3.4028234e38f, -9.99999e-39f};
    for (float value : values) {
        const std::string text = ShortestFloat(value);
        float back = 0.0f;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(result.ec, std::errc()) << text;
        EXPECT_EQ(back, value) << text;
    }
}

TEST(FormatInt, PlainDecimal) {
    struct Case {
        int value;
        const char* expected;
    };
    const Case cases[] = {{0, "0"},
                          {7, "7"},
                          {1000000, "1000000"},
                          {-45, "-45"},
                          {INT_MAX, "2147483647"},
                          {INT_MIN, "-2147483648"}};
    for (const Case& c : cases) EXPECT_EQ(FormatInt(c.value), c.expected) << c.value;
}

TEST(QuotedText, EscapesWhatCouldBreakALineAndCutsLongText) {
    struct Case {
        std::string text;
        const char* quoted;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"two\nlines", R"("two\nlines")"},
        {"tab\tcr\r", R"("tab\tcr\r")"},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {std::string("nul\0bell\x07", 9), R"("nul\x00bell\x07")"},
        {"\x1b[31mred", R"("\x1b[31mred")"},
        {"caf\xc3\xa9", R"("caf\xc3\xa9")"},
        {std::string(200, 'k'), nullptr},
    };
    for (const Case& c : cases) {
        const std::string q = QuotedText(c.text);
        if (c.quoted) {
            EXPECT_EQ(q, c.quoted);
        }
        EXPECT_LE(q.size(), kQuotedTextLimit + 5) << q;
        for (const char ch : q) {
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "printable ASCII only: " << q;
        }
    }
    EXPECT_EQ(QuotedText(std::string(200, 'k')), "\"" + std::string(80, 'k') + "\"...");
    // An escape is never cut in half.
    EXPECT_EQ(QuotedText(std::string(79, 'k') + "\n"), "\"" + std::string(79, 'k') + "\"...");
    EXPECT_EQ(EscapedText("a\nb"), R"(a\nb)");
    EXPECT_EQ(EscapedText(std::string(100, 'z'), 10), std::string(10, 'z') + "...");
}

}  // namespace
}  // namespace hk
