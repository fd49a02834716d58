#pragma once
// Number-to-text rules shared by every label of the game, fixed here so they never depend on the
// C library's locale or rounding mode.

#include <cstddef>
#include <string>
#include <string_view>

namespace hk {

/// Nearest integer, halves to the even neighbour (2.5 → 2, 3.5 → 4); NaN gives 0 and values
/// beyond the int range give the nearest int limit.
int RoundHalfEven(float value);

/// "{0}:{1:00}" clock: whole minutes unpadded, then whole seconds padded to two digits, the
/// fraction dropped (65.9 → "1:05", 6000 → "100:00"); NaN and infinities show "0:00".
std::string ClockText(float seconds);

/// Shortest text that reads back as the same float ("0.1", "75.5", "1e+20", "-0", "nan", "inf").
std::string ShortestFloat(float value);

/// Characters of outside text (a file name, a flag's value, a key) an error line shows at most.
inline constexpr size_t kQuotedTextLimit = 80;
/// ... and of a file's path, which is longer and loses its meaning when cut.
inline constexpr size_t kQuotedPathLimit = 400;

/// Outside text made safe for a one-line message: printable ASCII as it is, a backslash, tabs,
/// newlines and every other byte escaped (\\, \t, \n, \xNN), cut to `limit` characters with "..."
/// where it was cut.
std::string EscapedText(std::string_view text, size_t limit = kQuotedTextLimit);

/// EscapedText in double quotes, with the quotes inside escaped as well.
std::string QuotedText(std::string_view text, size_t limit = kQuotedTextLimit);

/// Outside text as one word of a shell command that gives every byte back, never cut: as it is
/// when it holds only letters, digits and `_@%+=:,./-`; else in single quotes, with each quote
/// and each byte that is not printable ASCII (a newline, an escape, UTF-8) as $'\xNN' between
/// them (bash, zsh, ksh and BusyBox read that; the line stays one line and safe to print).
std::string ShellWord(std::string_view text);

/// Plain decimal integer: no grouping, a leading minus sign when negative.
std::string FormatInt(int value);

/// A count with its noun: "1 good value", "3 good values".
std::string Counted(size_t n, std::string_view one, std::string_view many);

/// Fixed notation with `decimals` digits after the point (none: no point), correctly rounded.
std::string FixedText(double value, int decimals);

/// Reads a decimal number as std::from_chars reads one (general format: an optional minus,
/// digits with an optional point and exponent, or inf and nan), correctly rounded; false unless
/// all of `text` is that and it is within the double range. The same on every standard library
/// (it reads with fast_float, whose answers the desktop tests hold to <charconv>'s).
bool ParseDecimal(std::string_view text, double* out);

// ---- Without floating-point to_chars ----
// Some standard libraries (the browser build's libc++ 13) lack to_chars for floats; these give
// the same results through the C library, and the functions above use them there. They are
// always built, so the desktop tests can hold them to <charconv>'s answers.
namespace printf_fallback {
std::string ShortestFloat(float value);
std::string FixedText(double value, int decimals);
}  // namespace printf_fallback

}  // namespace hk
