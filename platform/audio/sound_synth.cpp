/*
 * Wraps the synth renderers' sample buffers as named mono clips and keeps a full set of them in a
 * bank. The bank renders everything in its constructor, so the first call to Shared bears the
 * whole cost and later lookups only read the stored clips. The Make functions work without the
 * bank and render anew on each call.
 */
#include "platform/audio/sound_synth.h"

#include <chrono>
#include <string>
#include <utility>

#include "platform/audio/synth_dsp.h"
#include "platform/audio/synth_effects.h"
#include "platform/audio/synth_music.h"
#include "platform/core/log.h"

namespace hk {

namespace {

// Indexed by the enum's value, so the order here must follow MusicLayer, and the names below must
// follow Effect.
constexpr std::array<std::string_view, kMusicLayerCount> kMusicNames{"calm", "tense", "frantic"};
constexpr std::array<std::string_view, kEffectCount> kEffectNames{
    "bow-release", "arrow-hit",      "spider-death", "princess-scream",
    "game-over",   "game-over-toll", "blood-splash", "ui-click"};

AudioClipRef Clip(std::string_view name, std::vector<float> samples) {
    return MakeAudioClip(std::string(name), synth::kSampleRate, 1, std::move(samples));
}

}  // namespace

std::string_view MusicLayerName(MusicLayer layer) {
    return kMusicNames[static_cast<size_t>(layer)];
}

std::string_view EffectName(Effect effect) {
    return kEffectNames[static_cast<size_t>(effect)];
}

AudioClipRef MakeMusicClip(MusicLayer layer) {
    if (layer == MusicLayer::Calm) return Clip(MusicLayerName(layer), synth::RenderCalmMusic());
    // The match layers share one gain, so both are made even when one is asked for.
    synth::MatchMusic match = synth::RenderMatchMusic();
    // Only the layer asked for is moved into the clip; the other is thrown away with match.
    return Clip(MusicLayerName(layer),
                std::move(layer == MusicLayer::Tense ? match.tense : match.frantic));
}

AudioClipRef MakeEffectClip(Effect effect) {
    return Clip(EffectName(effect), synth::RenderEffect(effect));
}

float MusicLoopSeconds() {
    // The cast comes before the division, so the fraction of a second is kept.
    return static_cast<float>(synth::MusicForm::kSamples) / synth::kSampleRate;
}

// ---- Bank ----

SoundBank::SoundBank() {
    const auto start = std::chrono::steady_clock::now();
    music_[static_cast<size_t>(MusicLayer::Calm)] = MakeMusicClip(MusicLayer::Calm);
    // Rendered once for both layers; going through MakeMusicClip for each would do the work twice.
    synth::MatchMusic match = synth::RenderMatchMusic();
    music_[static_cast<size_t>(MusicLayer::Tense)] =
        Clip(MusicLayerName(MusicLayer::Tense), std::move(match.tense));
    music_[static_cast<size_t>(MusicLayer::Frantic)] =
        Clip(MusicLayerName(MusicLayer::Frantic), std::move(match.frantic));
    // Relies on the Effect values running from 0 to kEffectCount - 1 without gaps.
    for (int i = 0; i < kEffectCount; ++i)
        effects_[static_cast<size_t>(i)] = MakeEffectClip(static_cast<Effect>(i));
    synthesisSeconds_ =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const AudioClipRef& SoundBank::music(MusicLayer layer) const {
    return music_[static_cast<size_t>(layer)];
}

const AudioClipRef& SoundBank::effect(Effect effect) const {
    return effects_[static_cast<size_t>(effect)];
}

// Compares names one by one, music first. Every slot must hold a clip, as each is dereferenced; an
// unknown name logs an error and gives nullptr.
AudioClipRef SoundBank::Find(std::string_view name) const {
    for (const AudioClipRef& clip : music_)
        if (clip->name == name) return clip;
    for (const AudioClipRef& clip : effects_)
        if (clip->name == name) return clip;
    LogError("no sound named '" + std::string(name) + "'");
    return nullptr;
}

const SoundBank& SoundBank::Shared() {
    // Built on the first call; threads arriving meanwhile wait until it is complete.
    static const SoundBank bank;
    return bank;
}

}  // namespace hk
