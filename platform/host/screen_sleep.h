#pragma once
// The device's screen sleep as the window host applies it. The game only writes the clock's
// setting (keep the screen awake while a match runs, follow the system behind menus and panels);
// the window host hands each change to a switch that talks to the device. The desktop's switch is
// SDL's screen-saver switch (screen_sleep_sdl.h); the browser build's is the screen wake lock
// (platform/web/screen_sleep_web.cpp); tests give it one that records.

#include <memory>

#include "platform/core/clock.h"

namespace hk {

/// Something that can keep the device's screen awake.
class ScreenSleepSwitch {
public:
    virtual ~ScreenSleepSwitch() = default;
    /// KeepAwake: the screen stays on; FollowSystem: the system's own setting decides again.
    virtual void Set(ScreenSleep setting) = 0;
};

/// This platform's switch: SDL's screen saver on the desktop (screen_sleep_sdl.cpp), the screen
/// wake lock in a browser (platform/web/screen_sleep_web.cpp).
std::unique_ptr<ScreenSleepSwitch> DeviceScreenSleep();

/// Turns a switch to follow the clock's setting: once at the start, then on every change, and
/// back to the system when it is done with it.
class ScreenSleepFollower {
public:
    explicit ScreenSleepFollower(std::unique_ptr<ScreenSleepSwitch> device);
    /// Hands the screen back to the system if it was being kept awake.
    ~ScreenSleepFollower();
    ScreenSleepFollower(const ScreenSleepFollower&) = delete;
    ScreenSleepFollower& operator=(const ScreenSleepFollower&) = delete;

    /// Tells the switch the setting when it differs from the last one told (always, the first
    /// time: SDL, for one, keeps the screen awake until told otherwise).
    void Follow(ScreenSleep setting);

private:
    std::unique_ptr<ScreenSleepSwitch> device_;
    bool told_ = false;
    ScreenSleep last_ = ScreenSleep::FollowSystem;
};

}  // namespace hk
