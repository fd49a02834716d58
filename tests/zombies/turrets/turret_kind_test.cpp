// Turret kinds from node names, and the prices of builds, upgrades and sales.

#include "zombies/turrets/turret_kind.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace hk::zombies {
namespace {

TEST(TurretKindTest, KindComesFromTheNameInATestOrder) {
    struct Case {
        const char* name;
        TurretKind kind;
    };
    const Case cases[] = {
        {"MachineGun", TurretKind::MachineGun},
        {"Cannon", TurretKind::Cannon},
        {"Railgun", TurretKind::Railgun},
        {"BigCannonTurret 3", TurretKind::Cannon},
        {"RailgunCannon", TurretKind::Cannon},         // "Cannon" is tested before "Railgun"
        {"CannonMachineGun", TurretKind::MachineGun},  // and "MachineGun" before both
        {"machinegun", TurretKind::None},              // the test is case-sensitive
        {"Turret", TurretKind::None},
        {"", TurretKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TurretKindOf(c.name), c.kind);
    }
}

TEST(TurretKindTest, BuildCostsAndUpgradeUnits) {
    EXPECT_EQ(BuildCost(TurretKind::MachineGun), 50);
    EXPECT_EQ(BuildCost(TurretKind::Cannon), 75);
    EXPECT_EQ(BuildCost(TurretKind::Railgun), 100);
    EXPECT_EQ(BuildCost(TurretKind::None), 0);
    EXPECT_EQ(UpgradeUnit(TurretKind::MachineGun), 10);
    EXPECT_EQ(UpgradeUnit(TurretKind::Cannon), 15);
    EXPECT_EQ(UpgradeUnit(TurretKind::Railgun), 20);
    EXPECT_EQ(UpgradeUnit(TurretKind::None), 0);
}

TEST(TurretKindTest, UpgradeCostsAndRefundsByLevel) {
    struct Row {
        TurretKind kind;
        std::array<int, 6> nextUpgrade;  // levels 0 to 5
        std::array<int, 7> refund;       // levels 0 to 6
    };
    const Row rows[] = {
        {TurretKind::MachineGun, {10, 20, 30, 40, 50, 60}, {25, 30, 40, 55, 75, 100, 130}},
        {TurretKind::Cannon, {15, 30, 45, 60, 75, 90}, {37, 45, 60, 82, 112, 150, 195}},
        {TurretKind::Railgun, {20, 40, 60, 80, 100, 120}, {50, 60, 80, 110, 150, 200, 260}},
    };
    for (const Row& row : rows) {
        for (int level = 0; level <= kMaxUpgradeLevel; ++level) {
            SCOPED_TRACE(std::to_string(static_cast<int>(row.kind)) + " level " +
                         std::to_string(level));
            if (level < kMaxUpgradeLevel) {
                EXPECT_EQ(UpgradeCost(row.kind, level), row.nextUpgrade[level]);
            }
            EXPECT_EQ(Refund(row.kind, level), row.refund[level]);
        }
    }
}

}  // namespace
}  // namespace hk::zombies
