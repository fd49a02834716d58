#include "platform/host/speaker.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/audio/audio_openal.h"
#include "platform/core/log.h"

namespace hk {

namespace {
constexpr int kCallbackFrames = 1024;  // about 21 ms at 48 kHz
}

std::unique_ptr<Speaker> Speaker::Open(std::shared_ptr<MixOutput> mix, std::string* why) {
    if (!mix) {
        *why = "no mix to play";
        return nullptr;
    }
    // ALSA and friends say why in lines of their own; the game says it in one.
    MuteStderr mute(std::getenv("SDL_DEBUG") == nullptr);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *why = std::string("no sound card (") + SDL_GetError() + ")";
        return nullptr;
    }
    std::unique_ptr<Speaker> speaker(new Speaker());
    speaker->mix_ = std::move(mix);
    SDL_AudioSpec want{};
    want.freq = speaker->mix_->sampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kCallbackFrames;
    want.callback = [](void* self, Uint8* stream, int bytes) { Fill(self, stream, bytes); };
    want.userdata = speaker.get();
    SDL_AudioSpec got{};
    speaker->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    mute.Restore();
    if (speaker->device_ == 0) {
        *why = std::string("no sound card (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(speaker->device_, 0);
    return speaker;
}

Speaker::~Speaker() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a callback under way
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void Speaker::Fill(void* self, uint8_t* stream, int bytes) {
    auto* speaker = static_cast<Speaker*>(self);
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    float* out = reinterpret_cast<float*>(stream);
    speaker->mix_->Pull(out, frames);
    const int filled = frames * static_cast<int>(2 * sizeof(float));
    if (filled < bytes) std::memset(stream + filled, 0, static_cast<size_t>(bytes - filled));
}

namespace {

/// A speaker for the scene's mix; without one, the scene's sound goes silent.
std::unique_ptr<Speaker> SpeakerFor(Scene& scene, std::shared_ptr<MixOutput> mix) {
    std::string why;
    if (std::unique_ptr<Speaker> speaker = Speaker::Open(std::move(mix), &why)) return speaker;
    LogError(why + "; the game plays on silently");
    // A mix nobody pulls never moves on, and its sounds would never end: the silent backend
    // times them instead.
    scene.Get<AudioSystem>().SetBackend(std::make_unique<SilentAudioBackend>());
    return nullptr;
}

}  // namespace

std::unique_ptr<Speaker> InstallSceneSound(Scene& scene) {
    if (!OpenAlCanMixInMemory()) {
        InstallOpenAlAudio(scene);  // straight to the device, unlimited
        return nullptr;
    }
    std::shared_ptr<MixOutput> mix = InstallMixedOpenAlAudio(scene);
    if (!mix) return nullptr;  // said why
    return SpeakerFor(scene, std::move(mix));
}

std::unique_ptr<Speaker> ResumeSceneSound(Scene& scene) {
    auto* openAl = dynamic_cast<OpenAlBackend*>(&scene.Get<AudioSystem>().backend());
    std::shared_ptr<MixOutput> mix = openAl ? openAl->mix() : nullptr;
    if (!mix) return nullptr;  // its own device, which its backend resumes, or silent
    return SpeakerFor(scene, std::move(mix));
}

}  // namespace hk
