// The browser's screen sleep: the screen wake lock, held while the game asks to keep the screen
// awake and released when it hands the screen back to the system. The browser drops the lock
// when the page is hidden; the page's side takes it again when the page is shown while the game
// still wants it. Where the browser has no wake lock the screen simply follows the system.

#include "platform/host/screen_sleep.h"
#include "platform/web/web.h"

namespace hk {

namespace {

class WakeLockScreenSleep : public ScreenSleepSwitch {
public:
    void Set(ScreenSleep setting) override {
        hk_page_keep_awake(setting == ScreenSleep::KeepAwake);
    }
};

}  // namespace

std::unique_ptr<ScreenSleepSwitch> DeviceScreenSleep() {
    return std::make_unique<WakeLockScreenSleep>();
}

}  // namespace hk
