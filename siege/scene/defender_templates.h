#pragma once
// The siege's defenders as templates and scene placements: the upgrade zone with its bowman and
// spearman, the arrow, the bowman's blood, the spear traps in the arrow slits and the crossbows
// with their bolts.
//
//   UpgradeZone   UpgradeZone, the platform's model; child 0 the side indicator
//   Bowman        Bowman, animator ("FiringSpeed"; "NockArrow", "FireArrow", "Idle"), bow sound;
//                 child 0 the body, child 1 "Bow" where arrows start
//   Spearman      Spearman, animator ("AttackSpeed", "Ready", "Attack"; the thrust raises
//                 "AttackReached"); child 0 the body with its spear
//   Arrow         Arrow, a small fast dynamic body with swept collision, a head sphere, a trail
//   BowmanBlood   a spray of blood with the bowman's cry; it ends and removes itself
//   Spear         the spear's model (a trap's spear stops nothing)
//   BoltArrow     CrossbowBolt, and an Arrow's damage so that a spider takes the hit
//   ArrowSlits    ArrowSlits with its eight wall groups
//   Crossbows     one Crossbow per side; child 0 of each the bow that turns

#include "platform/core/handle.h"
#include "platform/core/prefab.h"

namespace hk {
class Scene;
}  // namespace hk

namespace hk::siege {

/// The defenders' platform of one side, with its bowman and spearman templates.
TemplateRef MakeUpgradeZoneTemplate();
/// An archer who walks to its spot and shoots.
TemplateRef MakeBowmanTemplate();
/// A spearman who thrusts at spiders near the top.
TemplateRef MakeSpearmanTemplate();
/// A flying arrow.
TemplateRef MakeArrowTemplate();
/// The blood and cry of a killed bowman.
TemplateRef MakeBowmanBloodTemplate();
/// One spear of the arrow slits' traps.
TemplateRef MakeSpearTemplate();
/// A crossbow's bolt.
TemplateRef MakeCrossbowBoltTemplate();

/// Adds the arrow slits' spear traps round the tower's axis.
NodeHandle PlaceArrowSlits(Scene& scene);
/// Adds one crossbow under each side's platform, shooting at that side's spiders.
NodeHandle PlaceCrossbows(Scene& scene, NodeHandle spidersContainer);

}  // namespace hk::siege
