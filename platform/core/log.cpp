#include "platform/core/log.h"

#include <cstdio>
#include <string>

namespace hk {

namespace {
// Development builds show their development lines; release builds write nothing per frame.
#ifdef NDEBUG
bool gDevLogEnabled = false;
#else
bool gDevLogEnabled = true;
#endif
}  // namespace

void DevLog(std::string_view line) {
    if (!gDevLogEnabled) return;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void LogError(std::string_view line) {
    std::fprintf(stderr, "hexkeep: %.*s\n", static_cast<int>(line.size()), line.data());
}

void SetDevLogEnabled(bool enabled) {
    gDevLogEnabled = enabled;
}

}  // namespace hk
