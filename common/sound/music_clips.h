#pragma once
// The game's music as clips of the shared sound bank: the siege plays all three layers, the
// zombie defence the tense one. Each layer is a stereo seamless loop made late (when a speaker
// first needs it).
//
//   music.AddComponent<AudioSource>(MusicClip(MusicLayer::Calm), /*loop=*/true);

#include <string_view>

#include "platform/audio/audio.h"

namespace hk {
class SoundBank;
}  // namespace hk

namespace hk::common {

/// The music layers: calm plays behind the menu, tense and frantic together during a match. All
/// three share tempo and length, so layers started together stay in step as they loop.
enum class MusicLayer { Calm, Tense, Frantic };
inline constexpr int kMusicLayerCount = 3;

/// Clip name of a layer: "calm", "tense", "frantic".
std::string_view ClipName(MusicLayer layer);

/// Adds the menu's layer to a bank.
void AddMenuMusic(SoundBank& bank);
/// Adds the match's two layers to a bank; they share one gain, so both are made together.
void AddMatchMusic(SoundBank& bank);
/// Add them to the shared bank, each once.
void UseMenuMusic();
void UseMatchMusic();

/// A layer of the shared bank (added to it first if it is not there yet).
AudioClipRef MusicClip(MusicLayer layer);
/// Seconds of one music loop.
float MusicLoopSeconds();

}  // namespace hk::common
