#pragma once
// The siege's music and voices, taken from the game's synthesised sound bank: no sound files are
// read.

#include "platform/audio/audio.h"

namespace hk {

enum class SiegeMusic { Calm, Tense, Frantic };

/// A music layer as a seamless loop. Tense and frantic have one length and one harmony, so the
/// two play in step and the warning's cross-fade only moves their volumes.
AudioClipRef MakeSiegeMusic(SiegeMusic layer);
/// A falling minor phrase: the match is lost.
AudioClipRef MakeGameOverStingClip();
/// A deep bell toll that rings on after the phrase.
AudioClipRef MakeGameOverTollClip();
/// The princess's scream when a spider reaches her.
AudioClipRef MakePrincessScreamClip();

}  // namespace hk
