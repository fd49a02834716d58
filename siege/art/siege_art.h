#pragma once
// The siege's art: the models its renderables name. Mesh names the recipes make:
//   scenery  "tower" (hexagonal stone tower: parapet, crenellations, arrow slits), "ground",
//            "upgrade_zone" (defender platform), "side_indicator", "gate_left", "gate_right"
//            (the menu's gates)
//   props    "bow", "spear", "arrow", "crossbow" (the stock that stays), "crossbow_bow" (the
//            part that turns), "bolt", "oil_pot", "blood" (a splash decal), "marker" (a small
//            aim sphere)
//   figures  "spider_normal", "spider_fast", "spider_big", "spider_boss", "princess", "bowman",
//            "spearman"
// The tower's faces stand 8 from its axis; props are in world units at scale 1.

#include <vector>

#include "platform/render/model.h"

namespace hk::siege {

/// Puts the siege's models in the model library (each recipe runs once, when first drawn) and
/// its icons, with the shared ones it draws, among the overlay's sprites.
void UseSiegeArt();
/// Puts the siege's own icons among the overlay's sprites: "icon_bow" (a bow with its arrow
/// nocked) and "icon_bug" (a body on eight legs). Again: nothing changes.
void UseSiegeIcons();

/// The tower, the ground, the platforms, the weapons and the effects' meshes.
void BuildSiegeModels(std::vector<LibraryMesh>& meshes, std::vector<Model>& models);
/// The spiders and the people; uses the siege models' arrow, so comes after them.
void BuildCreatureModels(std::vector<LibraryMesh>& meshes, std::vector<Model>& models);

}  // namespace hk::siege
