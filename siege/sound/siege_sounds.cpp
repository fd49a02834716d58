#include "siege/sound/siege_sounds.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/sound/music.h"
#include "platform/audio/sound_bank.h"
#include "platform/audio/synth_dsp.h"
#include "siege/sound/siege_effects.h"

namespace hk {

namespace {

constexpr std::array<std::string_view, kSiegeMusicCount> kMusicNames{"calm", "tense", "frantic"};
constexpr std::array<std::string_view, kSiegeEffectCount> kEffectNames{
    "bow-release", "arrow-hit",      "spider-death", "princess-scream",
    "game-over",   "game-over-toll", "blood-splash", "ui-click"};

/// The same sound on both sides: a mono sound OpenAL puts in the middle plays 3 dB down on each
/// side, where music filling the field should not lose it.
std::vector<float> BothSides(const std::vector<float>& mono) {
    std::vector<float> stereo(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    return stereo;
}

}  // namespace

std::string_view ClipName(SiegeMusic layer) {
    return kMusicNames[static_cast<size_t>(layer)];
}

std::string_view ClipName(SiegeEffect effect) {
    return kEffectNames[static_cast<size_t>(effect)];
}

void AddSiegeSounds(SoundBank& bank) {
    // Every length is known beforehand, so nothing is made until a speaker needs it: a run
    // without sound synthesises nothing. The menu's music first, as the bank's worker takes
    // recipes in this order; then the effects, short and soon wanted; the match layers last.
    const int rate = synth::kSampleRate;
    const std::size_t loop = synth::MusicForm::kSamples;
    bank.Add({{std::string(ClipName(SiegeMusic::Calm))},
              rate,
              [] { return std::vector<std::vector<float>>{BothSides(synth::RenderCalmMusic())}; },
              2,
              {loop}});
    for (int i = 0; i < kSiegeEffectCount; ++i) {
        const auto effect = static_cast<SiegeEffect>(i);
        bank.Add({{std::string(ClipName(effect))},
                  rate,
                  [effect] { return std::vector<std::vector<float>>{synth::RenderEffect(effect)}; },
                  1,
                  {synth::Samples(synth::EffectSeconds(effect))}});
    }
    // The match layers share one gain, so both are made together.
    bank.Add(
        {{std::string(ClipName(SiegeMusic::Tense)), std::string(ClipName(SiegeMusic::Frantic))},
         rate,
         [] {
             synth::MatchMusic match = synth::RenderMatchMusic();
             std::vector<std::vector<float>> layers;
             layers.push_back(BothSides(match.tense));
             layers.push_back(BothSides(match.frantic));
             return layers;
         },
         2,
         {loop, loop}});
}

void UseSiegeSounds() {
    static std::once_flag added;
    std::call_once(added, [] { AddSiegeSounds(SoundBank::Shared()); });
}

AudioClipRef MakeSiegeMusic(SiegeMusic layer) {
    UseSiegeSounds();
    return SoundBank::Shared().Find(ClipName(layer));
}

AudioClipRef SiegeEffectClip(SiegeEffect effect) {
    UseSiegeSounds();
    return SoundBank::Shared().Find(ClipName(effect));
}

float SiegeMusicLoopSeconds() {
    return static_cast<float>(synth::MusicForm::kSamples) / synth::kSampleRate;
}

AudioClipRef MakeGameOverStingClip() {
    return SiegeEffectClip(SiegeEffect::GameOver);
}

AudioClipRef MakeGameOverTollClip() {
    return SiegeEffectClip(SiegeEffect::GameOverToll);
}

AudioClipRef MakePrincessScreamClip() {
    return SiegeEffectClip(SiegeEffect::PrincessScream);
}

}  // namespace hk
