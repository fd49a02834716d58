#include "common/sound/music_clips.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "common/sound/music.h"
#include "platform/audio/sound_bank.h"
#include "platform/audio/synth_dsp.h"

namespace hk::common {

namespace {

constexpr std::array<std::string_view, kMusicLayerCount> kLayerNames{"calm", "tense", "frantic"};

/// The same sound on both sides: a mono sound OpenAL puts in the middle plays 3 dB down on each
/// side, where music filling the field should not lose it.
std::vector<float> BothSides(const std::vector<float>& mono) {
    std::vector<float> stereo(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    return stereo;
}

}  // namespace

std::string_view ClipName(MusicLayer layer) {
    return kLayerNames[static_cast<size_t>(layer)];
}

void AddMenuMusic(SoundBank& bank) {
    // Every length is known beforehand, so nothing is made until a speaker needs it.
    const std::size_t loop = MusicForm::kSamples;
    bank.Add({{std::string(ClipName(MusicLayer::Calm))},
              synth::kSampleRate,
              [] { return std::vector<std::vector<float>>{BothSides(RenderCalmMusic())}; },
              2,
              {loop}});
}

void AddMatchMusic(SoundBank& bank) {
    const std::size_t loop = MusicForm::kSamples;
    bank.Add(
        {{std::string(ClipName(MusicLayer::Tense)), std::string(ClipName(MusicLayer::Frantic))},
         synth::kSampleRate,
         [] {
             MatchMusic match = RenderMatchMusic();
             std::vector<std::vector<float>> layers;
             layers.push_back(BothSides(match.tense));
             layers.push_back(BothSides(match.frantic));
             return layers;
         },
         2,
         {loop, loop}});
}

void UseMenuMusic() {
    static std::once_flag added;
    std::call_once(added, [] { AddMenuMusic(SoundBank::Shared()); });
}

void UseMatchMusic() {
    static std::once_flag added;
    std::call_once(added, [] { AddMatchMusic(SoundBank::Shared()); });
}

AudioClipRef MusicClip(MusicLayer layer) {
    if (layer == MusicLayer::Calm) {
        UseMenuMusic();
    } else {
        UseMatchMusic();
    }
    return SoundBank::Shared().Find(ClipName(layer));
}

float MusicLoopSeconds() {
    return static_cast<float>(MusicForm::kSamples) / synth::kSampleRate;
}

}  // namespace hk::common
