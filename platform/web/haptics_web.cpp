// The browser's vibration: navigator.vibrate, where the browser has it and the screen is a
// finger's (a desktop browser answers the call without a motor to turn). Safari has no such call,
// so an iPhone shows no vibration switch.

#include "platform/services/haptics.h"
#include "platform/web/web.h"

namespace hk {

namespace {

class VibrateHaptics : public HapticsDevice {
public:
    void Pulse(int milliseconds) override { hk_page_vibrate(milliseconds); }
};

}  // namespace

std::shared_ptr<HapticsDevice> DeviceHaptics() {
    if (!hk_page_can_vibrate()) return nullptr;
    return std::make_shared<VibrateHaptics>();
}

}  // namespace hk
