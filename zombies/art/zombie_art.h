#pragma once
// The zombie defence's art: the models its renderables name. Mesh names the recipe makes:
// "zombie_tower", "ramp", "placement", "door", "zombie", "turret_base",
// "turret_head_machinegun", "turret_barrel_machinegun", "turret_head_cannon",
// "turret_barrel_cannon", "turret_head_railgun", "turret_barrel_railgun".

#include <vector>

#include "platform/render/model.h"

namespace hk::zombies {

/// Puts the zombie defence's models in the model library (built when first drawn).
void UseZombieArt();

/// The round tower, its ramp, doors and turret placements, the turrets and the zombie.
void BuildZombieModeModels(std::vector<LibraryMesh>& meshes, std::vector<Model>& models);

}  // namespace hk::zombies
