#pragma once
// The sound card fed from a mix in memory (audio_openal.h) through SDL's audio callback, so that
// what the player hears has gone through the mix's limiter. The callback runs on SDL's audio
// thread and does nothing there but pull the mix.

#include <cstdint>
#include <memory>
#include <string>

namespace hk {

class MixOutput;
class Scene;

class Speaker {
public:
    /// Opens the default sound card for the mix; nullptr with `*why` set to one line if it cannot.
    static std::unique_ptr<Speaker> Open(std::shared_ptr<MixOutput> mix, std::string* why);
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

private:
    Speaker() = default;
    static void Fill(void* self, uint8_t* stream, int bytes);

    std::shared_ptr<MixOutput> mix_;
    uint32_t device_ = 0;
};

/// Gives the scene its sound the best way this build can: mixed in memory and limited on its way
/// to a speaker, else straight to OpenAL's device (a browser's OpenAL cannot mix into memory),
/// else silent with one line. Returns the speaker when there is one.
std::unique_ptr<Speaker> InstallSceneSound(Scene& scene);
/// Gives a scene that comes back from being kept its sound again, as InstallSceneSound gave it:
/// a speaker for its mix in memory (nullptr for sound that goes straight to a device, or none).
std::unique_ptr<Speaker> ResumeSceneSound(Scene& scene);

}  // namespace hk
