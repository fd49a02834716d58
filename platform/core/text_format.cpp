#include "platform/core/text_format.h"

#include <fast_float/fast_float.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace hk {

// Whether <charconv> converts floats here (libstdc++ does; libc++ before 14 does not).
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define HK_FLOAT_CHARCONV 1
#endif

int RoundHalfEven(float value) {
    if (std::isnan(value)) return 0;
    // Work in double: every float and every int is exact there, so the limits compare exactly.
    const double floor = std::floor(static_cast<double>(value));
    const double fraction = static_cast<double>(value) - floor;
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) rounded = floor + 1.0;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(rounded);
}

std::string ClockText(float seconds) {
    if (!std::isfinite(seconds)) return "0:00";
    // Double holds every step exactly enough that the floors match whole numbers taken from the
    // true quotient and remainder; "+ 0.0" keeps a time of -0 from showing "-0:00".
    const double time = seconds;
    const double minutes = std::floor(time / 60.0) + 0.0;
    double wholeSeconds = std::floor(time - 60.0 * minutes);
    // Only reachable for times far beyond any match, where minutes lose their last digits.
    if (wholeSeconds < 0.0) wholeSeconds = 0.0;
    if (wholeSeconds > 59.0) wholeSeconds = 59.0;

    // Fixed notation with no decimals writes the integer value of the double, however large.
    std::string text = FixedText(minutes, 0);
    const int secondsInt = static_cast<int>(wholeSeconds);
    text += ':';
    text += static_cast<char>('0' + secondsInt / 10);
    text += static_cast<char>('0' + secondsInt % 10);
    return text;
}

std::string ShortestFloat(float value) {
#ifdef HK_FLOAT_CHARCONV
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
#else
    return printf_fallback::ShortestFloat(value);
#endif
}

std::string Counted(size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string FixedText(double value, int decimals) {
#ifdef HK_FLOAT_CHARCONV
    // Room for the 309 digits of the largest double and the decimals asked for.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string();
#else
    return printf_fallback::FixedText(value, decimals);
#endif
}

bool ParseDecimal(std::string_view text, double* out) {
    // fast_float reads what from_chars reads (no spaces, no plus sign, no hexadecimal; inf,
    // infinity and nan in any case) and rounds as it does, on every standard library. Where
    // from_chars refuses a number beyond the double range or too small for it, fast_float gives
    // infinity or zero: those are refused here.
    const char* const end = text.data() + text.size();
    double value = 0.0;
    const auto [ptr, ec] =
        fast_float::from_chars(text.data(), end, value, fast_float::chars_format::general);
    if (ec != std::errc() || ptr != end || text.empty()) return false;
    const std::string_view magnitude = text.substr(text[0] == '-' ? 1 : 0);
    const bool number =
        !magnitude.empty() &&
        (magnitude[0] == '.' || std::isdigit(static_cast<unsigned char>(magnitude[0])));
    if (number) {
        const std::string_view digits = magnitude.substr(0, magnitude.find_first_of("eE"));
        if (std::isinf(value)) return false;
        if (value == 0.0 && digits.find_first_of("123456789") != std::string_view::npos)
            return false;
    }
    *out = value;
    return true;
}

std::string FormatInt(int value) {
    char buffer[16];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// ---- Without floating-point <charconv> ----

namespace printf_fallback {

namespace {

// printf's text with the locale's decimal point (if it is not '.') put back to '.'.
std::string Printed(const char* format, int precision, double value) {
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, format, precision, value);
    if (n < 0 || n >= static_cast<int>(sizeof buffer)) return {};
    std::string text(buffer, static_cast<size_t>(n));
    for (char& c : text) {
        if (!(c >= '0' && c <= '9') && c != '-' && c != '+' && c != 'e') c = '.';
    }
    return text;
}

}  // namespace

std::string ShortestFloat(float value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The correctly rounded text with the fewest significant digits that reads back as the
    // value is the shortest one (any shorter text that read back would be at least as close).
    std::string scientific;
    for (int digits = 1; digits <= 9; ++digits) {
        scientific = Printed("%.*e", digits - 1, static_cast<double>(value));
        float back = 0.0f;
        fast_float::from_chars(scientific.data(), scientific.data() + scientific.size(), back);
        if (back == value) break;
    }
    // Split "-d.ddde+XX" into sign, digits and exponent.
    const bool negative = scientific[0] == '-';
    const size_t e = scientific.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') digits += scientific[i];
    }
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Built by appending: GCC 12 takes some `+` chains here for overlapping copies (-Wrestrict).
    // Scientific as to_chars writes it: d[.ddd]e±XX with at least two exponent digits.
    std::string sci;
    if (negative) sci += '-';
    sci += digits[0];
    if (digits.size() > 1) {
        sci += '.';
        sci.append(digits, 1, std::string::npos);
    }
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    sci += exp;
    // Fixed: the same digits with the point moved, padded with zeros.
    const int count = static_cast<int>(digits.size());
    std::string fixed;
    if (negative) fixed += '-';
    if (exponent < 0) {
        fixed += "0.";
        fixed.append(static_cast<size_t>(-exponent - 1), '0');
        fixed += digits;
    } else if (exponent + 1 >= count) {
        // A whole number: to_chars writes its exact digits (as many as the padded ones).
        fixed = Printed("%.*f", 0, static_cast<double>(value));
    } else {
        fixed.append(digits, 0, static_cast<size_t>(exponent + 1));
        fixed += '.';
        fixed.append(digits, static_cast<size_t>(exponent + 1), std::string::npos);
    }
    // The shorter of the two, fixed on a tie.
    return fixed.size() <= sci.size() ? fixed : sci;
}

std::string FixedText(double value, int decimals) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return Printed("%.*f", decimals, value);
}

}  // namespace printf_fallback

// ---- Outside text in messages ----

namespace {

// Escapes into `out` until `limit` characters are written; false when the text did not fit.
bool AppendEscaped(std::string& out, std::string_view text, size_t limit, bool quoted) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char escaped[4] = {};
        size_t length = 2;
        escaped[0] = '\\';
        if (c == '\\' || (quoted && c == '"')) {
            escaped[1] = c;
        } else if (c == '\n') {
            escaped[1] = 'n';
        } else if (c == '\t') {
            escaped[1] = 't';
        } else if (c == '\r') {
            escaped[1] = 'r';
        } else if (byte < 0x20 || byte >= 0x7f) {
            escaped[1] = 'x';
            escaped[2] = kHex[byte >> 4];
            escaped[3] = kHex[byte & 15];
            length = 4;
        } else {
            escaped[0] = c;
            length = 1;
        }
        if (out.size() + length > limit) return false;
        out.append(escaped, length);
    }
    return true;
}

}  // namespace

std::string EscapedText(std::string_view text, size_t limit) {
    std::string out;
    out.reserve(std::min(limit, text.size()) + 3);
    if (!AppendEscaped(out, text, limit, false)) out += "...";
    return out;
}

std::string QuotedText(std::string_view text, size_t limit) {
    std::string out(1, '"');
    out.reserve(std::min(limit, text.size()) + 5);
    const bool whole = AppendEscaped(out, text, limit + 1, true);
    out += '"';
    if (!whole) out += "...";
    return out;
}

std::string ShellWord(std::string_view text) {
    const auto plain = [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_@%+=:,./-").find(static_cast<char>(c)) != std::string_view::npos;
    };
    if (!text.empty() && std::all_of(text.begin(), text.end(),
                                     [&](char c) { return plain(static_cast<unsigned char>(c)); }))
        return std::string(text);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    bool quoted = false;  // inside '...'
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\'') {
            if (!quoted) out += '\'';
            quoted = true;
            out += c;
            continue;
        }
        if (quoted) out += '\'';
        quoted = false;
        out += "$'\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
        out += '\'';
    }
    if (quoted) out += '\'';
    return out.empty() ? "''" : out;
}

}  // namespace hk
