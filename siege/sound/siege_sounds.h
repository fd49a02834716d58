#pragma once
// The siege's effects, synthesised by the shared sound bank from this folder's recipes (no sound
// files are read), and the game's music (common/sound/music_clips.h) that the siege plays.
//
//   node.AddComponent<AudioSource>(SiegeEffectClip(SiegeEffect::BowRelease));

#include <string_view>

#include "platform/audio/audio.h"

namespace hk {
class SoundBank;
}  // namespace hk

namespace hk::siege {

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

/// Clip name of an effect, e.g. "bow-release", "princess-scream".
std::string_view ClipName(SiegeEffect effect);

/// Adds the siege's recipes to a bank: the menu's music, the effects (mono, 44.1 kHz) and the
/// match's music (16 bars at 112 beats per minute, about 34.3 s, the tense and frantic layers made
/// together), in the order a bank's worker should make them.
void AddSiegeSounds(SoundBank& bank);
/// Adds them to the shared bank, once.
void UseSiegeSounds();

/// An effect of the shared bank.
AudioClipRef SiegeEffectClip(SiegeEffect effect);

/// A falling minor phrase: the match is lost.
AudioClipRef MakeGameOverStingClip();
/// A deep bell toll that rings on after the phrase.
AudioClipRef MakeGameOverTollClip();
/// The princess's scream when a spider reaches her.
AudioClipRef MakePrincessScreamClip();

}  // namespace hk::siege
