// The desktop's vibration: none. A game pad's rumble would be one; the game is played with the
// mouse and keys here.

#include "platform/services/haptics.h"

namespace hk {

std::shared_ptr<HapticsDevice> DeviceHaptics() {
    return nullptr;
}

}  // namespace hk
