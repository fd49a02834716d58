// The browser's sound: Emscripten's OpenAL plays through the page's Web Audio itself and cannot
// mix into memory for a speaker of the game's own, so there is none; the scene's sound goes
// straight to OpenAL.

#include "platform/audio/audio_openal.h"
#include "platform/host/speaker.h"

namespace hk {

// Never made here; defined for the window host, which holds one.
Speaker::~Speaker() = default;

std::unique_ptr<Speaker> InstallSceneSound(Scene& scene) {
    InstallOpenAlAudio(scene);
    return nullptr;
}

}  // namespace hk
