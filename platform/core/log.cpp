#include "platform/core/log.h"

#include <cstdio>
#include <string>

#include "platform/core/text_format.h"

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
    // The last guard of "one line": whatever reached here unescaped cannot break the line or the
    // terminal, and cannot flood it.
    constexpr size_t kMaxLine = 1000;
    std::string safe;
    for (const char c : line.substr(0, kMaxLine)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            safe += c == '\n' ? std::string("\\n") : EscapedText(std::string_view(&c, 1));
        } else {
            safe += c;
        }
    }
    if (line.size() > kMaxLine) safe += "...";
    std::fprintf(stderr, "hexkeep: %s\n", safe.c_str());
}

void SetDevLogEnabled(bool enabled) {
    gDevLogEnabled = enabled;
}

}  // namespace hk
