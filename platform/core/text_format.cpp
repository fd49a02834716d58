#include "platform/core/text_format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace hk {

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

    char buffer[64];
    // Fixed notation with no decimals writes the integer value of the double, however large.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, minutes, std::chars_format::fixed, 0);
    std::string text(buffer, error == std::errc() ? end : buffer);
    const int secondsInt = static_cast<int>(wholeSeconds);
    text += ':';
    text += static_cast<char>('0' + secondsInt / 10);
    text += static_cast<char>('0' + secondsInt % 10);
    return text;
}

std::string ShortestFloat(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string FormatInt(int value) {
    char buffer[16];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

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

}  // namespace hk
