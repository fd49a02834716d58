#pragma once
// The zombie defence's sounds, made in code and kept in the shared sound bank: a shot for each
// turret kind and the wet end of a zombie. Its music is the game's tense layer
// (common/sound/music_clips.h), which the siege's match plays too.

#include "platform/audio/audio.h"
#include "zombies/turrets/turret_kind.h"

namespace hk::zombies {

/// The shot of a turret kind.
AudioClipRef TurretShotClip(TurretKind kind);
/// A zombie's end where a turret kills it.
AudioClipRef ZombieDeathClip();
/// The mode's music loop.
AudioClipRef ZombieMusicClip();

}  // namespace hk::zombies
