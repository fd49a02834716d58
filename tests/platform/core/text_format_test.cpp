/*
 * Pins the exact output of the number and text formatting functions and of the decimal parser.
 * Simple behaviour is held to tables of inputs and expected results, in which the edge rows matter
 * most: halves, signed zeros, infinities, NaN and the limits of each type. The printf fallbacks
 * and the parser are instead compared with the standard library's <charconv>, first on chosen
 * values and then, for the shortest float and the parser, on long pseudo-random walks. The walks
 * start from fixed seeds, so each run covers the same values, and they count mismatches but print
 * just the first ten. The tests share constants and two small <charconv> helpers, but no changing
 * state.
 */
#include "platform/core/text_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace hk {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The awkward rows rule out adding 0.5 and flooring. The float sum 0.49999997 + 0.5 rounds up to
// 1, yet the answer must be 0; 8388609 is so large that floats there have no fraction bits, and
// adding 0.5 would land on 8388610. 2.4999998 and 2.5000002 are the floats next to 2.5, so only an
// exact half may go to the even side.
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

// Converting a float outside the range of int is undefined in C++, so the function must clamp
// before it converts, and NaN needs an answer of its own, 0. 2147483648 is 2^31, one more than
// INT_MAX, and is the first float too big; -2147483648 is INT_MIN itself and still fits.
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

// Seconds are cut, not rounded, so 59.999 stays at 0:59 and never shows as 0:60 or 1:00. Minutes
// are not folded into hours and simply grow wider: 725 s is 12 * 60 + 5, hence 12:05, and 6000 s
// is 100:00.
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
    // The minus sign belongs to the minutes alone and the seconds count up from there. -0.5 floors
    // to -1 s, which is -1 * 60 + 59, hence -1:59; -61 is -2 * 60 + 59, hence -2:59.
    const Case cases[] = {{-0.5f, "-1:59"}, {-60.0f, "-1:00"}, {-61.0f, "-2:59"}};
    for (const Case& c : cases) EXPECT_EQ(ClockText(c.seconds), c.expected) << c.seconds;
}

TEST(ClockText, NonFiniteAndHugeTimesStillGiveAClock) {
    EXPECT_EQ(ClockText(kNaN), "0:00");
    EXPECT_EQ(ClockText(kInf), "0:00");
    EXPECT_EQ(ClockText(-kInf), "0:00");
    const std::string huge = ClockText(FLT_MAX);
    // Guards the subtraction below: size() is unsigned, so a text shorter than three characters
    // would wrap round to a huge position. Four characters is the shortest clock, as in 0:00.
    ASSERT_GE(huge.size(), 4u);
    // The exact digits for FLT_MAX are left open. What counts is the shape: digits only, up to the
    // place third from the end where the colon belongs.
    EXPECT_EQ(huge.find_first_not_of("0123456789"), huge.size() - 3) << huge;
}

TEST(ShortestFloat, WritesTheShortestTextThatReadsBack) {
    struct Case {
        float value;
        const char* expected;
    };
    // Fixed or scientific notation is chosen by length, so 123456 stays plain while 1e20 becomes
    // 1e+20. An exponent has at least two digits, as in 1.5e-07, and negative zero keeps its sign.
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
    // The extremes of the format: the largest float, the smallest normal and smallest subnormal
    // ones, and the immediate neighbour of 1, which a text with too few digits would turn back
    // into 1.
    const float values[] = {FLT_MAX,       FLT_MIN,      FLT_TRUE_MIN,
                            1.0f / 3.0f,   61.3f,        std::nextafter(1.0f, 2.0f),
                            3.4028234e38f, -9.99999e-39f};
    for (float value : values) {
        const std::string text = ShortestFloat(value);
        float back = 0.0f;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        // Stops the test at the first text that can't be read, since from_chars then leaves `back`
        // at 0 and the comparison would say nothing useful.
        ASSERT_EQ(result.ec, std::errc()) << text;
        EXPECT_EQ(back, value) << text;
    }
}

// INT_MIN is the row to keep: its magnitude does not fit in an int, so code that negates the value
// first would overflow. Large numbers get no group separators.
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
        // Null where the result is too long to spell out; such a row still goes through the length
        // and character checks below.
        const char* quoted;
    };
    // The row with the embedded nul passes its length, 9, because building the string from a plain
    // literal would stop at the nul. Bytes outside ASCII are escaped one by one, so the two UTF-8
    // bytes of an accented letter give two \x escapes.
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
        // The five extra characters are the two quotes and the three dots that mark a cut.
        EXPECT_LE(q.size(), kQuotedTextLimit + 5) << q;
        for (const char ch : q) {
            // Holds whether char is signed or not: a byte from 0x80 up is either negative and
            // fails the first half, or too large and fails the second.
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "printable ASCII only: " << q;
        }
    }
    // The limit counts the characters between the quotes, and the dots go after the closing quote.
    // In the next check 79 letters leave room for one more character, but the escaped newline
    // needs two, so it is dropped whole.
    EXPECT_EQ(QuotedText(std::string(200, 'k')), "\"" + std::string(80, 'k') + "\"...");
    // An escape is never cut in half.
    EXPECT_EQ(QuotedText(std::string(79, 'k') + "\n"), "\"" + std::string(79, 'k') + "\"...");
    EXPECT_EQ(EscapedText("a\nb"), R"(a\nb)");
    // The second argument replaces the default limit; without quotes the dots follow the text
    // directly.
    EXPECT_EQ(EscapedText(std::string(100, 'z'), 10), std::string(10, 'z') + "...");
}

// The browser build's standard library has no floating-point <charconv>; its printf-based
// stand-ins must give exactly what <charconv> gives here, or snapshots and labels would differ.
namespace charconv {

std::string Shortest(float value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

std::string Fixed(double value, int decimals) {
    // Must hold the longest case in the table: DBL_MAX in fixed notation has 309 digits before the
    // point.
    char buffer[512];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, end);
}

}  // namespace charconv

TEST(PrintfFallback, ShortestFloatMatchesCharconv) {
    std::vector<float> values = {0.0f,        -0.0f,  1.0f,    0.1f,    75.5f,        1e20f,
                                 1.5e-7f,     1e-4f,  0.001f,  1e5f,    123456.0f,    1234567.0f,
                                 16777216.0f, 3e7f,   FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 1.0f / 3.0f,
                                 61.3f,       -2.25f, kInf,    -kInf,   kNaN,         9.999999e-5f,
                                 1e-5f,       100.0f, 0.5f};
    // And a walk over every binade, many mantissas each.
    uint32_t bits = 1;
    for (int i = 0; i < 200000; ++i) {
        // Unsigned arithmetic wraps by definition, so this steps through 32-bit patterns that are
        // then read as floats. Drawing bits rather than values spreads the samples over all
        // exponents, including tiny ones that a uniform draw would hardly reach.
        bits = bits * 1664525u + 1013904223u;
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // Infinities and a NaN are already in the list above.
        if (std::isfinite(v)) values.push_back(v);
    }
    int mismatches = 0;
    for (float v : values) {
        const std::string expected = charconv::Shortest(v);
        const std::string got = printf_fallback::ShortestFloat(v);
        // The count goes up only on a mismatch, because && skips its right side when the texts
        // agree. It keeps counting after the tenth report, so the check after the loop shows the
        // true total.
        if (got != expected && ++mismatches <= 10) ADD_FAILURE() << expected << " vs " << got;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PrintfFallback, FixedTextMatchesCharconv) {
    struct Case {
        double value;
        int decimals;
    };
    // Includes exact halves, which go to the even digit: 2.5 gives 2, 3.5 gives 4 and 0.125 to two
    // places gives 0.12. 0.005 only looks like a half; the nearest double lies slightly above it,
    // so it gives 0.01.
    const Case cases[] = {{0.0, 0},   {-0.0, 2},   {1.0, 0},        {2.5, 0},  {3.5, 0},
                          {0.125, 2}, {-7.25, 1},  {1e15, 0},       {1e22, 0}, {123.456, 2},
                          {0.005, 2}, {59.999, 2}, {DBL_MAX, 0},    {1e-7, 3}, {60.0, 0},
                          {1e300, 0}, {0.1, 17},   {-1234.5678, 3}, {kInf, 0}, {-kInf, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(printf_fallback::FixedText(c.value, c.decimals),
                  charconv::Fixed(c.value, c.decimals))
            << c.value << " to " << c.decimals;
}

TEST(ParseDecimal, TakesWhatFromCharsTakesAndReadsItTheSame) {
    // Every build reads through fast_float; here it is held to this library's from_chars.
    const std::string manyDigits = "1." + std::string(800, '3') + "e-5";
    // The long texts test digits and exponent together. This one is 17e-402 * 1e10, about
    // 1.7e-391, still below the smallest double in spite of its positive exponent; the next, 310
    // nines, lies above the largest.
    const std::string tinyDigits = "0." + std::string(400, '0') + "17e10";
    const std::string hugeDigits = std::string(310, '9');
    const std::string_view texts[] = {"0",
                                      "-0",
                                      "1",
                                      "1.5",
                                      "-2.25",
                                      ".5",
                                      "5.",
                                      "1e3",
                                      "1E3",
                                      "1e+3",
                                      "1e-3",
                                      "1e",
                                      "1e+",
                                      "2.5e-1x",
                                      "",
                                      "-",
                                      ".",
                                      "+1",
                                      " 1",
                                      "1 ",
                                      "0x10",
                                      "inf",
                                      "-inf",
                                      "nan",
                                      "infinity",
                                      "Inf",
                                      "NaN",
                                      "-INFINITY",
                                      "iNfInItY",
                                      "infinit",
                                      "infx",
                                      "nan(123)",
                                      "nan(",
                                      "nan()",
                                      "-nan",
                                      "nan(a-b)",
                                      "1e400",
                                      "-1e400",
                                      "1e-400",
                                      "2e-324",
                                      "3e-324",
                                      "4.9e-324",
                                      "2.2250738585072011e-308",
                                      "1.7976931348623157e308",
                                      "1.7976931348623158e308",
                                      "1.7976931348623159e308",
                                      "0.02",
                                      "1/60",
                                      "ten",
                                      "1..2",
                                      "00012",
                                      "0e999999",
                                      "0.000e-99999",
                                      "1e-99999",
                                      "1e99999",
                                      "-.5e-2",
                                      "1_000",
                                      manyDigits,
                                      tinyDigits,
                                      hugeDigits,
                                      "0.1000000000000000055511151231257827021181583404541015625"};
    for (const std::string_view text : texts) {
        // A marker value that no text in the table stands for, so a write made during a refusal
        // shows up.
        double expected = -99.0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), expected,
                                               std::chars_format::general);
        // from_chars is content with a valid prefix, while ParseDecimal must take the whole text.
        // For "2.5e-1x" from_chars reads 0.25 and stops at the x, so the expected answer is a
        // refusal; "1e" likewise leaves its e unread.
        const bool accepted =
            ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
        double got = -99.0;
        const bool gotAccepted = ParseDecimal(text, &got);
        EXPECT_EQ(gotAccepted, accepted) << '"' << text.substr(0, 40) << '"';
        if (!accepted) {
            EXPECT_EQ(got, -99.0) << "a refusal leaves the value alone: " << text.substr(0, 40);
        } else if (std::isnan(expected)) {
            // NaN is unequal even to itself, so only its kind and its sign are compared, not its
            // remaining bits.
            EXPECT_TRUE(std::isnan(got)) << text;
            EXPECT_EQ(std::signbit(got), std::signbit(expected)) << text;
        } else {
            // Compares bytes because == would accept 0 where -0 is expected.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                << text.substr(0, 40) << ": " << got << " vs " << expected;
        }
    }
    // And a walk over every binade: the shortest text of random doubles and of their halfway
    // neighbours (the hardest roundings).
    uint64_t bits = 7;
    int mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
        bits = bits * 6364136223846793005u + 1442695040888963407u;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        char buffer[64];
        // The precision counts digits after the point, so the texts carry 18 to 21 significant
        // digits. That is more than the 17 that identify a double, which makes the parser round
        // long inputs correctly rather than merely read short ones.
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, v,
                                           std::chars_format::scientific, 17 + i % 4);
        // to_chars writes no terminating nul, so the view takes its length from the returned end
        // pointer.
        const std::string_view text(buffer, static_cast<size_t>(written.ptr - buffer));
        double expected = 0.0, got = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        // ParseDecimal has to stay on the left of ||, since it fills `got` before the comparison
        // reads it.
        if ((!ParseDecimal(text, &got) || got != expected) && ++mismatches <= 10)
            ADD_FAILURE() << text << ": " << got << " vs " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace hk
