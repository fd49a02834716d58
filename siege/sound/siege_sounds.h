#pragma once
// The siege's music and effects, synthesised by the shared sound bank from this folder's recipes:
// no sound files are read.
//
//   node.AddComponent<AudioSource>(SiegeEffectClip(SiegeEffect::BowRelease));
//   music.AddComponent<AudioSource>(MakeSiegeMusic(SiegeMusic::Calm), /*loop=*/true);

#include <string_view>

#include "platform/audio/audio.h"

namespace hk {

class SoundBank;

/// The music layers: calm plays behind the menu, tense and frantic together during a match. All
/// three share tempo and length, so layers started together stay in step as they loop.
enum class SiegeMusic { Calm, Tense, Frantic };
inline constexpr int kSiegeMusicCount = 3;

enum class SiegeEffect {
    BowRelease,      // a bowman's shot
    ArrowHit,        // an arrow striking a spider
    SpiderDeath,     // squelch and screech (played at pitch 0.4 to 0.6)
    PrincessScream,  // a spider has reached her
    GameOver,        // the brass sting of the game-over panel
    GameOverToll,    // a bell toll, the other game-over sound
    BloodSplash,     // a fallen bowman's blood effect
    UiClick,         // overlay buttons
};
inline constexpr int kSiegeEffectCount = 8;

/// Clip name of a layer: "calm", "tense", "frantic".
std::string_view ClipName(SiegeMusic layer);
/// Clip name of an effect, e.g. "bow-release", "princess-scream".
std::string_view ClipName(SiegeEffect effect);

/// Adds the siege's recipes to a bank (mono, 44.1 kHz; the music is 16 bars at 112 beats per
/// minute, about 34.3 s, and the tense and frantic layers are made together).
void AddSiegeSounds(SoundBank& bank);
/// Adds them to the shared bank, once.
void UseSiegeSounds();

/// A music layer as a seamless loop. Tense and frantic have one length and one harmony, so the
/// two play in step and the warning's cross-fade only moves their volumes.
AudioClipRef MakeSiegeMusic(SiegeMusic layer);
/// An effect of the shared bank.
AudioClipRef SiegeEffectClip(SiegeEffect effect);
/// Seconds of one music loop.
float SiegeMusicLoopSeconds();

/// A falling minor phrase: the match is lost.
AudioClipRef MakeGameOverStingClip();
/// A deep bell toll that rings on after the phrase.
AudioClipRef MakeGameOverTollClip();
/// The princess's scream when a spider reaches her.
AudioClipRef MakePrincessScreamClip();

}  // namespace hk
