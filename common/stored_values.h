#pragma once
// Values both modes keep in the preferences store beyond the best time (which hints a player has
// seen, the zombie defence's records): a stored value the game cannot use is reported in one line
// and the game goes on with its default, leaving the store as it is until the game next writes
// that key.

#include <string_view>

namespace hk {
class Preferences;
}  // namespace hk

namespace hk::common {

/// One line on standard error, once per key and value in a run (a scene built again reads the
/// store again): `key` holds `value`, which is not `wanted`; `fallback` is used instead.
void ReportUnusableStoredValue(std::string_view key, float value, std::string_view wanted,
                               std::string_view fallback);

/// The whole number stored under `key` if it is one from `least` to `most`; otherwise `fallback`
/// (a missing key silently, any other value with its one line, `fallbackText` naming it).
int ReadStoredCount(const Preferences* prefs, std::string_view key, int least, int most,
                    int fallback, std::string_view fallbackText);

}  // namespace hk::common
