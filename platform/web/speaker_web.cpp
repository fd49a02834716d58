// The browser's sound: Emscripten's OpenAL plays through the page's Web Audio itself and cannot
// mix into memory for a speaker of the game's own, so there is none; the scene's sound goes
// straight to OpenAL, and the page limits its mix in Web Audio as the desktop's limiter would.

#include "platform/audio/audio_openal.h"
#include "platform/host/speaker.h"
#include "platform/web/web.h"

namespace hk {

// Never made here; defined for the window host, which holds one.
Speaker::~Speaker() = default;

std::unique_ptr<Speaker> InstallSceneSound(Scene& scene) {
    if (InstallOpenAlAudio(scene)) {
        const LimiterSettings desktop;
        hk_page_limit_sound(desktop.ceilingDb, desktop.releaseSeconds);
    }
    return nullptr;
}

std::unique_ptr<Speaker> ResumeSceneSound(Scene& /*scene*/) {
    return nullptr;  // its OpenAL plays on once its backend resumes
}

}  // namespace hk
