#pragma once
// Every sound of the game, synthesised in code at start-up (the game reads no sound files): the
// three music layers and the effects. The same build always makes the same samples.
//
//   const SoundBank& sounds = SoundBank::Shared();
//   node.AddComponent<AudioSource>(sounds.effect(Effect::BowRelease));
//   music.AddComponent<AudioSource>(sounds.music(MusicLayer::Calm), /*loop=*/true);

#include <array>
#include <string_view>

#include "platform/audio/audio.h"

namespace hk {

/// The music layers: calm plays behind the menu, tense and frantic together during a match. All
/// three share tempo and length, so layers started together stay in step as they loop.
enum class MusicLayer { Calm, Tense, Frantic };
inline constexpr int kMusicLayerCount = 3;

enum class Effect {
    BowRelease,      // a bowman's shot
    ArrowHit,        // an arrow striking a spider
    SpiderDeath,     // squelch and screech (played at pitch 0.4 to 0.6)
    PrincessScream,  // a spider has reached her
    GameOver,        // the brass sting of the game-over panel
    GameOverToll,    // a bell toll, the other game-over sound
    BloodSplash,     // a fallen bowman's blood effect
    UiClick,         // overlay buttons
};
inline constexpr int kEffectCount = 8;

/// Clip name of a layer: "calm", "tense", "frantic".
std::string_view MusicLayerName(MusicLayer layer);
/// Clip name of an effect, e.g. "bow-release", "princess-scream".
std::string_view EffectName(Effect effect);

/// Synthesises a music layer (mono, 44.1 kHz, 16 bars at 112 beats per minute; ~34.3 s).
/// Each call makes it anew; SoundBank keeps one of each.
AudioClipRef MakeMusicClip(MusicLayer layer);
/// Synthesises an effect (mono, 44.1 kHz). Each call makes it anew.
AudioClipRef MakeEffectClip(Effect effect);

/// Seconds of one music loop.
float MusicLoopSeconds();

/// All the game's sounds, made once and shared by whoever hands them to sound sources.
class SoundBank {
public:
    /// Synthesises every clip.
    SoundBank();

    const AudioClipRef& music(MusicLayer layer) const;
    const AudioClipRef& effect(Effect effect) const;
    /// The clip with this name; nullptr (and one error line) for an unknown name.
    AudioClipRef Find(std::string_view name) const;
    /// Wall-clock seconds the synthesis took.
    double synthesisSeconds() const { return synthesisSeconds_; }

    /// The process's bank, synthesised on first use (thread-safe).
    static const SoundBank& Shared();

private:
    std::array<AudioClipRef, kMusicLayerCount> music_;
    std::array<AudioClipRef, kEffectCount> effects_;
    double synthesisSeconds_ = 0.0;
};

}  // namespace hk
