#pragma once
// Number-to-text rules shared by every label of the game, fixed here so they never depend on the
// C library's locale or rounding mode.

#include <string>

namespace hk {

/// Nearest integer, halves to the even neighbour (2.5 → 2, 3.5 → 4); NaN gives 0 and values
/// beyond the int range give the nearest int limit.
int RoundHalfEven(float value);

/// "{0}:{1:00}" clock: whole minutes unpadded, then whole seconds padded to two digits, the
/// fraction dropped (65.9 → "1:05", 6000 → "100:00"); NaN and infinities show "0:00".
std::string ClockText(float seconds);

/// Shortest text that reads back as the same float ("0.1", "75.5", "1e+20", "-0", "nan", "inf").
std::string ShortestFloat(float value);

/// Plain decimal integer: no grouping, a leading minus sign when negative.
std::string FormatInt(int value);

}  // namespace hk
