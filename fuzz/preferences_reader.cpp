// Fuzz target: the preferences store's reader. Any bytes are read as a preferences file; what is
// kept must be finite floats, and what was wrong must fit one line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/services/preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using hk::fuzz::Check;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, float, std::less<>> values;
    const std::string problem = hk::ParsePreferencesText(text, values);
    if (!problem.empty()) hk::fuzz::CheckErrorLine(problem);
    for (const auto& [key, value] : values) {
        Check(std::isfinite(value), "stored values are finite", key);
    }
    return 0;
}
