#pragma once
// The desktop's screen sleep: SDL's screen-saver switch, which also holds off display power
// saving. SDL's video start keeps the screen awake by default.

#include "platform/host/screen_sleep.h"

namespace hk {

class SdlScreenSleep : public ScreenSleepSwitch {
public:
    /// SDL_DisableScreenSaver to keep the screen awake, SDL_EnableScreenSaver to follow the system.
    void Set(ScreenSleep setting) override;
    /// What SDL is doing now: true while it keeps the screen awake (needs SDL's video started).
    static bool KeepingAwake();
};

}  // namespace hk
