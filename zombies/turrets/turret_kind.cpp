/*
 * Sorts turret nodes into kinds by name and works out credits from the kind and upgrade level. The
 * upgrade cost and the refund both build on the two per-kind lookups, which give 0 for None, so a
 * node of no known kind costs nothing and refunds nothing.
 */
#include "zombies/turrets/turret_kind.h"

namespace hk::zombies {

TurretKind TurretKindOf(std::string_view nodeName) {
    if (nodeName.find("MachineGun") != std::string_view::npos) return TurretKind::MachineGun;
    if (nodeName.find("Cannon") != std::string_view::npos) return TurretKind::Cannon;
    if (nodeName.find("Railgun") != std::string_view::npos) return TurretKind::Railgun;
    return TurretKind::None;
}

int TurretPrices::BuildCost(TurretKind kind) const {
    switch (kind) {
        case TurretKind::MachineGun:
            return machineGunCost;
        case TurretKind::Cannon:
            return cannonCost;
        case TurretKind::Railgun:
            return railgunCost;
        case TurretKind::None:
            break;
    }
    return 0;
}

int TurretPrices::UpgradeUnit(TurretKind kind) const {
    switch (kind) {
        case TurretKind::MachineGun:
            return machineGunUpgradeUnit;
        case TurretKind::Cannon:
            return cannonUpgradeUnit;
        case TurretKind::Railgun:
            return railgunUpgradeUnit;
        case TurretKind::None:
            break;
    }
    return 0;
}

// Neither this nor Refund checks the level against kMaxUpgradeLevel; that is left to the caller.
// With the default prices, a cannon at level 2 pays 15 · 3 = 45.
int TurretPrices::UpgradeCost(TurretKind kind, int level) const {
    return UpgradeUnit(kind) * (level + 1);
}

int TurretPrices::Refund(TurretKind kind, int level) const {
    // Every upgrade up to `level` together: unit · (1 + 2 + ... + level).
    const int spent = BuildCost(kind) + UpgradeUnit(kind) * level * (level + 1) / 2;
    // A default cannon at level 3 has cost 75 + 15 · 3 · 4 / 2 = 165, which gives back 82.
    return spent / 2;
}

void TurretPrices::Describe(Fields& f) const {
    f("machineGunCost", machineGunCost);
    f("cannonCost", cannonCost);
    f("railgunCost", railgunCost);
    f("machineGunUpgradeUnit", machineGunUpgradeUnit);
    f("cannonUpgradeUnit", cannonUpgradeUnit);
    f("railgunUpgradeUnit", railgunUpgradeUnit);
}

}  // namespace hk::zombies
