#include "platform/core/log.h"

#include <cstdio>
#include <string>

namespace hk {

namespace {
bool gDevLogEnabled = true;
}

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
