// Turret kinds from node names, and the prices of builds, upgrades and sales.

#include "zombies/turrets/turret_kind.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace hk::zombies {
namespace {

// A kind is found by looking for its word anywhere in the name, so prefixes and numbers around it
// do no harm. When a name holds two of the words, the order of the tests decides and not their
// position in the name. A name with none of them gives None.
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
    const TurretPrices prices;  // the game's own
    EXPECT_EQ(prices.BuildCost(TurretKind::MachineGun), 50);
    EXPECT_EQ(prices.BuildCost(TurretKind::Cannon), 75);
    EXPECT_EQ(prices.BuildCost(TurretKind::Railgun), 100);
    // None is a valid argument that costs nothing, so callers get 0 and not an error.
    EXPECT_EQ(prices.BuildCost(TurretKind::None), 0);
    EXPECT_EQ(prices.UpgradeUnit(TurretKind::MachineGun), 10);
    EXPECT_EQ(prices.UpgradeUnit(TurretKind::Cannon), 15);
    EXPECT_EQ(prices.UpgradeUnit(TurretKind::Railgun), 20);
    EXPECT_EQ(prices.UpgradeUnit(TurretKind::None), 0);
}

TEST(TurretKindTest, UpgradeCostsAndRefundsByLevel) {
    struct Row {
        TurretKind kind;
        // There is one entry fewer than for refunds, because the top level has no next upgrade but
        // can still be sold.
        std::array<int, 6> nextUpgrade;  // levels 0 to 5
        std::array<int, 7> refund;       // levels 0 to 6
    };
    // An upgrade costs the unit times the level it leads to. A refund is half of everything paid,
    // rounded down: a cannon at level 3 has cost 75 + 15 + 30 + 45 = 165 and returns 82.
    const Row rows[] = {
        {TurretKind::MachineGun, {10, 20, 30, 40, 50, 60}, {25, 30, 40, 55, 75, 100, 130}},
        {TurretKind::Cannon, {15, 30, 45, 60, 75, 90}, {37, 45, 60, 82, 112, 150, 195}},
        {TurretKind::Railgun, {20, 40, 60, 80, 100, 120}, {50, 60, 80, 110, 150, 200, 260}},
    };
    const TurretPrices prices;
    for (const Row& row : rows) {
        for (int level = 0; level <= kMaxUpgradeLevel; ++level) {
            SCOPED_TRACE(std::to_string(static_cast<int>(row.kind)) + " level " +
                         std::to_string(level));
            // This guard also keeps the index inside nextUpgrade. Both arrays must grow if
            // kMaxUpgradeLevel is ever raised above 6.
            if (level < kMaxUpgradeLevel) {
                EXPECT_EQ(prices.UpgradeCost(row.kind, level), row.nextUpgrade[level]);
            }
            EXPECT_EQ(prices.Refund(row.kind, level), row.refund[level]);
        }
    }
}

TEST(TurretKindTest, OtherPricesMoveBuildsUpgradesAndRefundsAlike) {
    // A designer's prices: each kind's own, none borrowed from another kind.
    const TurretPrices prices{.machineGunCost = 41,
                              .cannonCost = 60,
                              .railgunCost = 120,
                              .machineGunUpgradeUnit = 7,
                              .cannonUpgradeUnit = 12,
                              .railgunUpgradeUnit = 30};
    struct Case {
        TurretKind kind;
        int build, upgradeFromTwo, refundAtThree;
    };
    // Going up from level 2 costs three units, and reaching level 3 has cost 1 + 2 + 3 = 6 units.
    // The machine gun's odd total shows the rounding: (41 + 42) / 2 gives 41.
    const Case cases[] = {
        {TurretKind::MachineGun, 41, 21, (41 + 7 * 6) / 2},
        {TurretKind::Cannon, 60, 36, (60 + 12 * 6) / 2},
        {TurretKind::Railgun, 120, 90, (120 + 30 * 6) / 2},
        {TurretKind::None, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(prices.BuildCost(c.kind), c.build);
        EXPECT_EQ(prices.UpgradeCost(c.kind, 2), c.upgradeFromTwo);
        EXPECT_EQ(prices.Refund(c.kind, 3), c.refundAtThree);
    }
}

}  // namespace
}  // namespace hk::zombies
