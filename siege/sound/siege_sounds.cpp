#include "siege/sound/siege_sounds.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/sound/music_clips.h"
#include "platform/audio/sound_bank.h"
#include "platform/audio/synth_dsp.h"
#include "siege/sound/siege_effects.h"

namespace hk::siege {

namespace {

constexpr std::array<std::string_view, kSiegeEffectCount> kEffectNames{
    "bow-release", "arrow-hit",      "spider-death", "princess-scream",
    "game-over",   "game-over-toll", "blood-splash", "ui-click"};

/// The effects, short and soon wanted.
void AddSiegeEffects(SoundBank& bank) {
    for (int i = 0; i < kSiegeEffectCount; ++i) {
        const auto effect = static_cast<SiegeEffect>(i);
        bank.Add({{std::string(ClipName(effect))},
                  synth::kSampleRate,
                  [effect] { return std::vector<std::vector<float>>{RenderEffect(effect)}; },
                  1,
                  {synth::Samples(EffectSeconds(effect))}});
    }
}

}  // namespace

std::string_view ClipName(SiegeEffect effect) {
    return kEffectNames[static_cast<size_t>(effect)];
}

void AddSiegeSounds(SoundBank& bank) {
    // Every length is known beforehand, so nothing is made until a speaker needs it: a run
    // without sound synthesises nothing. The menu's music first, as the bank's worker takes
    // recipes in this order; then the effects, short and soon wanted; the match layers last.
    common::AddMenuMusic(bank);
    AddSiegeEffects(bank);
    common::AddMatchMusic(bank);
}

void UseSiegeSounds() {
    // The music's recipes are the game's, shared with the zombie defence: each goes into the
    // shared bank once, whichever mode asks first.
    static std::once_flag added;
    std::call_once(added, [] {
        common::UseMenuMusic();
        AddSiegeEffects(SoundBank::Shared());
        common::UseMatchMusic();
    });
}

AudioClipRef SiegeEffectClip(SiegeEffect effect) {
    UseSiegeSounds();
    return SoundBank::Shared().Find(ClipName(effect));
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

}  // namespace hk::siege
