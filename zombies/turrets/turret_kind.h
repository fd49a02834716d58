#pragma once
// The three turret kinds, read from a turret node's name, and their prices: what a build costs,
// what each upgrade costs and what a sale gives back. The match controller charges these and the
// upgrade panel shows them, so both read them from here.

#include <string_view>

namespace hk::zombies {

enum class TurretKind { None, MachineGun, Cannon, Railgun };

/// Highest upgrade level a turret can reach.
inline constexpr int kMaxUpgradeLevel = 6;

/// The kind named by a turret node's name: "MachineGun", else "Cannon", else "Railgun"; None when
/// the name holds none of them.
TurretKind TurretKindOf(std::string_view nodeName);

/// Credits a build of this kind costs (0 for None).
int BuildCost(TurretKind kind);

/// Credits per upgrade step of this kind: the step from level L to L + 1 costs unit · (L + 1).
int UpgradeUnit(TurretKind kind);

/// Credits the upgrade from `level` to `level + 1` costs.
int UpgradeCost(TurretKind kind, int level);

/// Credits a sale at `level` gives back: half, rounded down, of everything spent on the turret.
int Refund(TurretKind kind, int level);

}  // namespace hk::zombies
