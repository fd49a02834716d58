#pragma once
// The three turret kinds, read from a turret node's name, and their prices: what a build costs,
// what each upgrade costs and what a sale gives back.

#include <string_view>

#include "platform/core/fields.h"

namespace hk::zombies {

enum class TurretKind { None, MachineGun, Cannon, Railgun };

/// Highest upgrade level a turret can reach.
inline constexpr int kMaxUpgradeLevel = 6;

/// The kind named by a turret node's name: "MachineGun", else "Cannon", else "Railgun"; None when
/// the name holds none of them.
TurretKind TurretKindOf(std::string_view nodeName);

/// What the turrets cost: a build of each kind, and the unit of each kind's upgrades. The match
/// controller charges these and the upgrade panel shows them, so each holds the scene's (the
/// defaults are the game's own; the scene sets both from zombies/scene/tuning.h).
struct TurretPrices {
    int machineGunCost = 50;
    int cannonCost = 75;
    int railgunCost = 100;
    int machineGunUpgradeUnit = 10;
    int cannonUpgradeUnit = 15;
    int railgunUpgradeUnit = 20;

    /// Credits a build of this kind costs (0 for None).
    int BuildCost(TurretKind kind) const;
    /// Credits per upgrade step of this kind: the step from level L to L + 1 costs unit · (L + 1).
    int UpgradeUnit(TurretKind kind) const;
    /// Credits the upgrade from `level` to `level + 1` costs.
    int UpgradeCost(TurretKind kind, int level) const;
    /// Credits a sale at `level` gives back: half, rounded down, of everything spent on the turret.
    int Refund(TurretKind kind, int level) const;

    void Describe(Fields& f) const;
};

}  // namespace hk::zombies
