/*
 * Passes sleep settings on to a device switch that it owns, dropping repeats.
 */
#include "platform/host/screen_sleep.h"

#include <cassert>
#include <utility>

namespace hk {

ScreenSleepFollower::ScreenSleepFollower(std::unique_ptr<ScreenSleepSwitch> device)
    : device_(std::move(device)) {
    assert(device_ && "give the follower a switch (SdlScreenSleep on the desktop)");
}

ScreenSleepFollower::~ScreenSleepFollower() {
    // If no setting was ever passed on, the device is left as it was.
    if (told_) Follow(ScreenSleep::FollowSystem);
}

void ScreenSleepFollower::Follow(ScreenSleep setting) {
    if (told_ && setting == last_) return;
    device_->Set(setting);
    told_ = true;
    last_ = setting;
}

}  // namespace hk
