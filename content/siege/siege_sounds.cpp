#include "content/siege/siege_sounds.h"

#include "platform/audio/sound_synth.h"

namespace hk {

// The siege scene's music and voices come from the game's shared, synthesised sound bank: the
// three layers share one length and harmony, so the match layers loop in step and cross-fade.

AudioClipRef MakeSiegeMusic(SiegeMusic layer) {
    const SoundBank& bank = SoundBank::Shared();
    switch (layer) {
        case SiegeMusic::Calm:
            return bank.music(MusicLayer::Calm);
        case SiegeMusic::Tense:
            return bank.music(MusicLayer::Tense);
        case SiegeMusic::Frantic:
            return bank.music(MusicLayer::Frantic);
    }
    return bank.music(MusicLayer::Calm);
}

AudioClipRef MakeGameOverStingClip() {
    return SoundBank::Shared().effect(Effect::GameOver);
}

AudioClipRef MakeGameOverTollClip() {
    return SoundBank::Shared().effect(Effect::GameOverToll);
}

AudioClipRef MakePrincessScreamClip() {
    return SoundBank::Shared().effect(Effect::PrincessScream);
}

}  // namespace hk
