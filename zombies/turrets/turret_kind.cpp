#include "zombies/turrets/turret_kind.h"

namespace hk::zombies {

TurretKind TurretKindOf(std::string_view nodeName) {
    if (nodeName.find("MachineGun") != std::string_view::npos) return TurretKind::MachineGun;
    if (nodeName.find("Cannon") != std::string_view::npos) return TurretKind::Cannon;
    if (nodeName.find("Railgun") != std::string_view::npos) return TurretKind::Railgun;
    return TurretKind::None;
}

int BuildCost(TurretKind kind) {
    switch (kind) {
        case TurretKind::MachineGun:
            return 50;
        case TurretKind::Cannon:
            return 75;
        case TurretKind::Railgun:
            return 100;
        case TurretKind::None:
            break;
    }
    return 0;
}

int UpgradeUnit(TurretKind kind) {
    switch (kind) {
        case TurretKind::MachineGun:
            return 10;
        case TurretKind::Cannon:
            return 15;
        case TurretKind::Railgun:
            return 20;
        case TurretKind::None:
            break;
    }
    return 0;
}

int UpgradeCost(TurretKind kind, int level) {
    return UpgradeUnit(kind) * (level + 1);
}

int Refund(TurretKind kind, int level) {
    // Every upgrade up to `level` together: unit · (1 + 2 + ... + level).
    const int spent = BuildCost(kind) + UpgradeUnit(kind) * level * (level + 1) / 2;
    return spent / 2;
}

}  // namespace hk::zombies
