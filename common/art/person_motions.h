#pragma once
// Motions of the humanoid rig that belong to no one mode's people, put in the engine's motion
// library the first time they are asked for (platform/render/posing.h): Fall, a person dying
// backwards over the first 0.8 s of the state, arms thrown out.

#include "platform/render/posing.h"

namespace hk::common {

struct PersonMotions {
    const Motion* fall;
};

/// The shared people's motions, registered on the first call.
const PersonMotions& UsePersonMotions();

}  // namespace hk::common
