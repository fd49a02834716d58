// A spider's blow on a real upgrade zone: it falls on whichever bowman holds the attacked index
// when it lands, or on none once the index is past the zone's bowmen, and the spider walks on.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "siege/defenders/defenders_match.h"

namespace hk::siege {
namespace {

struct BlowCase {
    const char* name;
    int bowmen;                  // in the zone when the attack starts (2 or 3)
    int attackIndex;             // the bowman attacked
    int killedMeanwhile;         // a bowman lost between the attack and the blow; -1 for none
    std::vector<int> survivors;  // of the bowmen at the attack, by their index then
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const BlowCase& c, std::ostream* os) {
    *os << c.name;
}

class SpiderBlow : public ::testing::TestWithParam<BlowCase> {};

TEST_P(SpiderBlow, FallsOnWhoeverHoldsTheIndexNow) {
    const BlowCase& c = GetParam();
    DefendersMatch match;
    UpgradeZone& zone = match.Zone(3);
    while (zone.numberOfBowmen < c.bowmen) zone.AddBowman();
    const std::vector<NodeHandle> before = match.Bowmen(3);  // in the zone's order
    ASSERT_EQ(static_cast<int>(before.size()), c.bowmen);

    // Outside every side container, so the zone never sends it anywhere by itself.
    Spider* spider = match.AddLooseSpider({0.0f, -20.0f, 30.0f});
    spider->speed = 2.5f;
    spider->Attack(before[static_cast<size_t>(c.attackIndex)], c.attackIndex, &zone);
    ASSERT_FLOAT_EQ(spider->speed, 0.0f);
    if (c.killedMeanwhile >= 0) zone.KillBowman(c.killedMeanwhile);
    spider->InflictDamage();

    for (int i = 0; i < static_cast<int>(before.size()); ++i) {
        if (i == c.killedMeanwhile) continue;
        const bool standing = !before[static_cast<size_t>(i)]->destroyPending();
        const bool survives =
            std::find(c.survivors.begin(), c.survivors.end(), i) != c.survivors.end();
        EXPECT_EQ(standing, survives) << "bowman " << i;
    }
    EXPECT_FLOAT_EQ(spider->speed, 2.5f);  // it walks on either way
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpiderBlow,
    ::testing::Values(BlowCase{"TheAttackedBowmanDies", 2, 1, -1, {0}},
                      BlowCase{"AnEarlierLossShiftsTheBlowOntoTheNext", 3, 1, 0, {1}},
                      BlowCase{"PastTheLastBowmanItHitsNobody", 3, 2, 0, {1, 2}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace hk::siege
