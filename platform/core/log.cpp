#include "platform/core/log.h"

#include <cstdio>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#define HK_CAN_MUTE_STDERR 1
#endif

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

bool DevLogEnabled() {
    return gDevLogEnabled;
}

MuteStderr::MuteStderr(bool mute) {
#ifdef HK_CAN_MUTE_STDERR
    if (!mute) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (saved_ < 0 || devNull < 0) {
        if (devNull >= 0) close(devNull);
        Restore();
        return;
    }
    dup2(devNull, STDERR_FILENO);
    close(devNull);
#else
    (void)mute;
#endif
}

MuteStderr::~MuteStderr() {
    Restore();
}

void MuteStderr::Restore() {
#ifdef HK_CAN_MUTE_STDERR
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
#endif
}

}  // namespace hk
