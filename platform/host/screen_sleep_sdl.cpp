/*
 * Maps the two sleep settings onto SDL's own global screen-saver state, so the switch has no
 * fields and KeepingAwake can be static.
 */
#include "platform/host/screen_sleep_sdl.h"

#include <SDL2/SDL.h>

namespace hk {

void SdlScreenSleep::Set(ScreenSleep setting) {
    if (setting == ScreenSleep::KeepAwake) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

std::unique_ptr<ScreenSleepSwitch> DeviceScreenSleep() {
    return std::make_unique<SdlScreenSleep>();
}

bool SdlScreenSleep::KeepingAwake() {
    return SDL_IsScreenSaverEnabled() == SDL_FALSE;
}

}  // namespace hk
