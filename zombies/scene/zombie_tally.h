#pragma once
// Counts of the zombie-defence run for its summary line, kept by the templates as they are
// copied: every zombie, every kill's blood burst and every turret built.

#include "platform/core/scene.h"

namespace hk::zombies {

struct ZombieTally : public SceneSystem {
    int zombiesSpawned = 0;
    int zombiesKilled = 0;
    int turretsBuilt = 0;
};

}  // namespace hk::zombies
