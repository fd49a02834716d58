#pragma once
// The zombies' two walks on the humanoid rig, put in the engine's motion library the first time
// they are asked for (platform/render/posing.h): Shamble (arms out in front, the head lolling)
// and Limp (the same, slower, dragging the right leg), "WalkStyle" 0 and 1.

#include "platform/render/posing.h"

namespace hk::zombies {

struct ZombieMotions {
    const Motion* shamble;
    const Motion* limp;
};

/// The zombies' motions, registered on the first call.
const ZombieMotions& UseZombieMotions();

}  // namespace hk::zombies
