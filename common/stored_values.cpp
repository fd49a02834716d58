/*
 * Reads whole numbers from the preferences and falls back to a default, logging one line when a
 * stored value does not fit.
 */
#include "common/stored_values.h"

#include <cmath>
#include <set>
#include <string>

#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/services/preferences.h"

namespace hk::common {

void ReportUnusableStoredValue(std::string_view key, float value, std::string_view wanted,
                               std::string_view fallback) {
    // Kept for the whole run and keyed by name and value together, so a second bad value under the
    // same key still gets its line.
    static std::set<std::string, std::less<>> reported;
    if (!reported.insert(std::string(key) + "=" + ShortestFloat(value)).second) return;
    LogError("preferences: " + QuotedText(key) + " is " + ShortestFloat(value) + ", not " +
             std::string(wanted) + "; using " + std::string(fallback));
}

int ReadStoredCount(const Preferences* prefs, std::string_view key, int least, int most,
                    int fallback, std::string_view fallbackText) {
    if (!prefs || !prefs->HasKey(key)) return fallback;
    const float v = prefs->GetFloat(key);
    // NaN fails both comparisons and ends in the fallback; 2.5 passes a range of 0 to 10 but not
    // the floor test.
    if (v >= static_cast<float>(least) && v <= static_cast<float>(most) && std::floor(v) == v) {
        return static_cast<int>(v);
    }
    ReportUnusableStoredValue(
        key, v, "a whole number from " + FormatInt(least) + " to " + FormatInt(most), fallbackText);
    return fallback;
}

}  // namespace hk::common
