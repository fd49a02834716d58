#pragma once
// The zombie-defence templates, laid out as the rules expect:
//   zombie            root "Zombie": `Zombie`, a dynamic upright body, a capsule, the animator
//                     with "WalkStyle" (0 shamble, 1 limp); child 0 the model
//   turrets           root "MachineGun", "Cannon" or "Railgun": `Turret` with the kind's
//                     settings, the base's model with its emission map "_EmitTex", the beam;
//                     child 0 the head, its child 0 the barrel (firing along its forward)
//   turret placement  root "TurretPlacement": the tap shape; exactly one child, the pad
//   trap placement    root "TrapPlacement": a plate on the ramp
//   effects           blood splash (a hit), blood burst (a kill), blast (an exploding shot); each
//                     ends and removes itself

#include <vector>

#include "platform/core/prefab.h"
#include "platform/render/renderable.h"
#include "zombies/turrets/turret_kind.h"

namespace hk::zombies {

/// The zombie (made once, then shared).
TemplateRef MakeZombieTemplate();
/// The turret of one kind (MachineGun, Cannon or Railgun).
TemplateRef MakeTurretTemplate(TurretKind kind);
TemplateRef MakeTurretPlacementTemplate();
TemplateRef MakeTrapPlacementTemplate();
/// A few drops where a shot hits a zombie.
TemplateRef MakeZombieBloodSplashTemplate();
/// A spray of blood where a zombie is killed.
TemplateRef MakeZombieBloodBurstTemplate();
/// The fire and sparks of an exploding shot.
TemplateRef MakeBlastTemplate();
/// The emission maps of upgrade levels 0 to 6: level L glows in L bands.
std::vector<TextureRef> MakeUpgradeTextures();

}  // namespace hk::zombies
