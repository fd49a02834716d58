#pragma once
// Development lines turned on or off for one test and put back as they were when it ends, so
// that later tests in the same process see the build's own setting.

#include "platform/core/log.h"

namespace hk {

class ScopedDevLog {
public:
    explicit ScopedDevLog(bool enabled) : saved_(DevLogEnabled()) { SetDevLogEnabled(enabled); }
    ~ScopedDevLog() { SetDevLogEnabled(saved_); }
    ScopedDevLog(const ScopedDevLog&) = delete;
    ScopedDevLog& operator=(const ScopedDevLog&) = delete;

private:
    bool saved_;
};

}  // namespace hk
