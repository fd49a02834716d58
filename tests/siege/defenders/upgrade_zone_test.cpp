// The upgrade zones on a real match: their start and reset, purchases and kills with the layouts
// they leave, fear, panic and the warning, the indicator, upgrades, and who fights whom.

#include "siege/defenders/upgrade_zone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/animator.h"
#include "siege/defenders/bowman.h"
#include "siege/defenders/defenders_match.h"
#include "siege/defenders/spearman.h"
#include "siege/match/tower_side.h"
#include "test_steps.h"

namespace hk::siege {
namespace {

constexpr float kTolerance = 1e-4f;

// Each test gets a fresh fixture, so fear, marks and upgrade levels start over. The zone under
// test is on side 1; the other five sides serve as controls or add to the shared fear.
class UpgradeZoneTest : public ::testing::Test {
protected:
    DefendersMatch match;
    static constexpr int kSide = 1;

    UpgradeZone& zone() { return match.Zone(kSide); }
    // A point on the zone's line of bowman places: x runs along the zone's right, and 0 is where
    // the starting bowman stands.
    glm::vec3 Slot(float x) const { return match.ZonePoint(kSide, x); }

    /// Runs a list of zone operations, each followed by time enough for every bowman to reach
    /// its place: "A" adds a bowman, "K0" kills bowman 0.
    void Apply(const std::string& ops) {
        // Splits on white space, so an empty string does nothing at all and lets no time pass
        // either.
        std::istringstream in(ops);
        std::string op;
        while (in >> op) {
            if (op == "A") zone().AddBowman();
            // The number is an index into the bowmen as they are now, not as they were at the
            // start. In "K0 K0" the second kill hits the former spearman who took the place of the
            // first victim. A K without digits would make stoi throw.
            if (op[0] == 'K') zone().KillBowman(std::stoi(op.substr(1)));
            // Walkers cover two units a second, so two seconds are good for four units. The next
            // operation therefore starts with the bowmen standing still.
            SettleIn();
        }
    }
    /// Lets every bowman walk to its place.
    void SettleIn() { match.Run(2.0f); }
    // The order counts: offsets[i] belongs to bowman i of the zone's list. Call it only after the
    // walkers have had time to arrive, because it also expects isActive, which stays false during
    // a walk. A wrong count ends this helper, not the calling test.
    void ExpectBowmenAt(const std::vector<float>& offsets) {
        const std::vector<NodeHandle> bowmen = match.Bowmen(kSide);
        ASSERT_EQ(bowmen.size(), offsets.size());
        for (size_t i = 0; i < offsets.size(); ++i) {
            SCOPED_TRACE("bowman " + std::to_string(i));
            ExpectNear(bowmen[i]->position(), Slot(offsets[i]));
            EXPECT_TRUE(bowmen[i]->GetComponent<Bowman>()->isActive);
        }
    }
    // Tests read the spider's attack and the spearmen's targets straight after this call, so by
    // the time it returns the zone has already dealt with the new spider.
    Spider* SpiderAt(glm::vec3 p) { return match.AddSpider(kSide, p); }
    // Index of the attacked bowman in the zone's list, read from the spider's fields. It tells
    // something only for a spider that is attacking, so tests expecting no attack look at
    // canAttack and speed instead.
    int AttackedIndex(Spider& spider) { return FieldsOf(spider)["targetIndex"].get<int>(); }
    int CountNodes(const std::string& name) {
        int count = 0;
        match.scene.ForEachNode([&](Node& n) { count += n.name == name; });
        return count;
    }
};

// ---- Start and reset ----

TEST(UpgradeZoneSetUp, TheTowerGivesEverySideOneBowmanAndTwoSpearmen) {
    DefendersMatch match(false);
    match.scene.Frame(kPhysicsFrame);
    for (int side = 0; side < 6; ++side) {
        SCOPED_TRACE(side);
        UpgradeZone& zone = match.Zone(side);
        const Node& node = *match.ZoneNode(side);
        EXPECT_EQ(zone.upgradeZoneSide, side);
        EXPECT_EQ(zone.numberOfBowmen, 1);
        EXPECT_EQ(zone.numberOfSpearmen, 2);
        EXPECT_EQ(zone.fireRateUpgradeLevel, 0);
        EXPECT_EQ(zone.damageUpgradeLevel, 0);
        EXPECT_FALSE(node.child(0)->activeSelf());  // the indicator

        const std::vector<NodeHandle> bowmen = match.Bowmen(side);
        ASSERT_EQ(bowmen.size(), 1u);
        const Bowman& bowman = *bowmen[0]->GetComponent<Bowman>();
        ExpectNear(bowmen[0]->position(), node.position());
        EXPECT_TRUE(bowman.isActive);  // created on its spot, it stands there at once
        EXPECT_EQ(bowman.bowmanSide, side);
        EXPECT_EQ(bowman.spidersContainer, match.spidersContainer);
        EXPECT_LT(AngleBetween(bowmen[0]->rotation(), node.rotation()), 0.01f);

        const std::vector<NodeHandle> spearmen = match.Spearmen(side);
        ASSERT_EQ(spearmen.size(), 2u);
        // The spearmen stand mirrored about the centre, one unit to either side, and off the
        // bowmen's line by 1.35. A spearman turned bowman therefore has to walk to reach a slot.
        ExpectNear(spearmen[0]->position(), match.ZonePoint(side, -1.0f, -1.35f));
        ExpectNear(spearmen[1]->position(), match.ZonePoint(side, 1.0f, -1.35f));
        for (const NodeHandle& s : spearmen) {
            EXPECT_EQ(s->parent(), match.ZoneNode(side));
            ExpectNear(s->forward(), SideDirection(side));
        }
        // The counters and the script lists are separate state that has to agree: one bowman and
        // two spearmen in both.
        const nlohmann::json fields = FieldsOf(zone);
        EXPECT_EQ(fields["bowmenScripts"].size(), 1u);
        EXPECT_EQ(fields["spearmenScripts"].size(), 2u);
        EXPECT_FALSE(fields["spidersContainerOnThisSide"].is_null());
    }
}

TEST_F(UpgradeZoneTest, ResetGoesBackToOneBowmanTwoSpearmenAndLevelsZero) {
    // Everything Reset has to restore is first moved off its starting value: both levels to 1,
    // then three bowmen and no spearman, then a kill that leaves two bowmen and raises the
    // indicator.
    zone().UpgradeBowmenFireRate();
    zone().UpgradeBowmenDamage();
    Apply("A A");
    zone().KillBowman(0);
    const std::vector<NodeHandle> oldBowmen = match.Bowmen(kSide);
    // Without this the later check that the indicator is hidden would also pass if it had never
    // been shown.
    ASSERT_TRUE(match.ZoneNode(kSide)->child(0)->activeSelf());

    zone().Reset();
    // Destroyed nodes go at the end of a frame, and only then do the old handles turn false.
    match.scene.Frame(kPhysicsFrame);

    EXPECT_EQ(zone().numberOfBowmen, 1);
    EXPECT_EQ(zone().numberOfSpearmen, 2);
    EXPECT_EQ(zone().fireRateUpgradeLevel, 0);
    EXPECT_EQ(zone().damageUpgradeLevel, 0);
    for (const NodeHandle& old : oldBowmen) EXPECT_FALSE(old);
    EXPECT_FALSE(match.ZoneNode(kSide)->child(0)->activeSelf());
    EXPECT_FALSE(FieldsOf(zone())["indicatorIsVisible"].get<bool>());
    ASSERT_EQ(match.Spearmen(kSide).size(), 2u);
    // No settling is needed here: the new bowman is created on the centre slot and is active there
    // at once.
    ExpectBowmenAt({0.0f});
    EXPECT_EQ(match.BowmanAt(kSide, 0).fireRateUpgradeLevel, 0);
    EXPECT_EQ(match.BowmanAt(kSide, 0).damageUpgradeLevel, 0);
}

TEST_F(UpgradeZoneTest, TheMatchRestartResetsEveryZone) {
    // Takes each zone from one bowman and two spearmen to two and one, so the restart has
    // something to undo on all six sides.
    for (int side = 0; side < 6; ++side) match.Zone(side).AddBowman();
    match.controller->Restart();
    match.scene.Frame(kPhysicsFrame);
    for (int side = 0; side < 6; ++side) {
        EXPECT_EQ(match.Zone(side).numberOfBowmen, 1);
        EXPECT_EQ(match.Spearmen(side).size(), 2u);
    }
}

// ---- Purchases ----

struct LayoutCase {
    const char* name;
    // Operations in the form Apply reads; the empty string leaves the zone as it started.
    const char* ops;
    int bowmen;
    int spearmen;
    std::vector<float> offsets;  // where the bowmen stand once settled, along the zone's right
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class ZoneLayout : public UpgradeZoneTest, public ::testing::WithParamInterface<LayoutCase> {};

// Checks the counters, the places and the number of spearman nodes after a series of purchases and
// losses, so a counter that drifts away from the scene is noticed.
TEST_P(ZoneLayout, BowmenEndOnTheirSlots) {
    const LayoutCase& c = GetParam();
    Apply(c.ops);
    EXPECT_EQ(zone().numberOfBowmen, c.bowmen);
    EXPECT_EQ(zone().numberOfSpearmen, c.spearmen);
    // In the "Start" case Apply lets no time pass, so this is the only settling it gets.
    SettleIn();
    ExpectBowmenAt(c.offsets);
    EXPECT_EQ(match.Spearmen(kSide).size(), static_cast<size_t>(c.spearmen));
}

// A purchase swaps a spearman for a bowman while there is one, and otherwise adds a bowman; a loss
// takes one defender away, with a spearman stepping in if possible. "K0 K0 A A" goes from 1 bowman
// and 2 spearmen to 1 and 1, 1 and 0, 2 and 0, then 3 and 0. In "A A K1" no spearman is left to
// convert, so the two outer bowmen stay at -1.5 and 1.5 and the middle remains empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneLayout,
    ::testing::Values(LayoutCase{"Start", "", 1, 2, {0.0f}},
                      LayoutCase{"BuyOneRetiresASpearman", "A", 2, 1, {-1.0f, 0.0f}},
                      LayoutCase{"BuyTwoRetiresBoth", "A A", 3, 0, {-1.5f, 0.0f, 1.5f}},
                      LayoutCase{"LossConvertsASpearman", "K0", 1, 1, {0.0f}},
                      LayoutCase{"LossBesideABowmanConverts", "A K0", 2, 0, {-1.0f, 1.0f}},
                      LayoutCase{"LossWithNoSpearmanLeft", "A A K1", 2, 0, {-1.5f, 1.5f}},
                      LayoutCase{
                          "TwoBowmenNoSpearmanBuyOne", "K0 K0 A A", 3, 0, {-1.5f, 0.0f, 1.5f}},
                      LayoutCase{"LastDefenderLost", "K0 K0 K0", 0, 0, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpgradeZoneTest, ABoughtThirdBowmanWalksOutWhileTheOthersArePlacedAtOnce) {
    Apply("K0 K0 A");  // two bowmen, no spearman
    SettleIn();
    zone().AddBowman();
    // Read before a frame runs: the two older bowmen have already jumped to -1.5 and 0 inside
    // AddBowman, while the new one appears at the centre and has only been given its destination.
    const std::vector<NodeHandle> bowmen = match.Bowmen(kSide);
    ASSERT_EQ(bowmen.size(), 3u);
    ExpectNear(bowmen[0]->position(), Slot(-1.5f));
    ExpectNear(bowmen[1]->position(), Slot(0.0f));
    ExpectNear(bowmen[2]->position(), Slot(0.0f));
    const Bowman& walker = *bowmen[2]->GetComponent<Bowman>();
    ExpectNear(walker.targetPosition, Slot(1.5f));

    match.scene.Frame(0.25f);  // half a unit at two units a second
    EXPECT_FALSE(walker.isActive);
    ExpectNear(bowmen[2]->position(), Slot(0.5f));
    // One unit of the 1.5 is left, which takes exactly this half second.
    match.Run(0.5f);
    EXPECT_TRUE(walker.isActive);
    ExpectNear(bowmen[2]->position(), Slot(1.5f));
}

TEST_F(UpgradeZoneTest, ABoughtBowmanRetiresOneOfTheTwoSpearmen) {
    // Kept from before the purchase so the survivor can be recognised. The test leaves open which
    // of the two is retired, so code relying on a particular one has no backing here.
    const std::vector<NodeHandle> before = match.Spearmen(kSide);
    zone().AddBowman();
    match.scene.Frame(kPhysicsFrame);
    const std::vector<NodeHandle> after = match.Spearmen(kSide);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after[0] == before[0] || after[0] == before[1]);
    EXPECT_FALSE(before[0] && before[1]);  // the other one is gone
}

TEST_F(UpgradeZoneTest, NewBowmenStartWithTheZoneLevelsAndUpgradesReachEveryBowman) {
    // The two levels are set to different values, 2 and 1, before the purchase, so a new bowman
    // given the wrong one would show.
    zone().UpgradeBowmenFireRate();
    zone().UpgradeBowmenFireRate();
    zone().UpgradeBowmenDamage();
    zone().AddBowman();
    EXPECT_EQ(match.BowmanAt(kSide, 1).fireRateUpgradeLevel, 2);
    EXPECT_EQ(match.BowmanAt(kSide, 1).damageUpgradeLevel, 1);

    zone().UpgradeBowmenDamage();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(match.BowmanAt(kSide, i).fireRateUpgradeLevel, 2);
        EXPECT_EQ(match.BowmanAt(kSide, i).damageUpgradeLevel, 2);
    }
    EXPECT_EQ(zone().fireRateUpgradeLevel, 2);
    EXPECT_EQ(zone().damageUpgradeLevel, 2);
    zone().KillBowman(0);  // the converted spearman takes up the zone's levels too
    // Index 1 is the converted spearman: the survivor moves down to 0 when bowman 0 dies, and the
    // newcomer joins at the end of the list.
    EXPECT_EQ(match.BowmanAt(kSide, 1).fireRateUpgradeLevel, 2);
    EXPECT_EQ(match.BowmanAt(kSide, 1).damageUpgradeLevel, 2);
    // Another zone keeps its own levels.
    EXPECT_EQ(match.Zone(0).fireRateUpgradeLevel, 0);
}

// ---- Kills ----

struct KillCase {
    const char* name;
    const char* setup;
    // Index handed to KillBowman after the set-up has run; it may lie outside the list on purpose.
    int index;
    // Both counts are taken after the kill and include the conversion, so one bowman can die and
    // still leave one.
    int bowmen;
    int spearmen;
    bool dies;    // a bowman died: fear, the indicator
    bool panics;  // the princess panics and the warning shows
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.name;
}

class ZoneKill : public UpgradeZoneTest, public ::testing::WithParamInterface<KillCase> {};

// Brings the match to a calm state after the set-up, makes a single kill and checks its effects
// twice: at once, while the victim's node still exists, and after a frame, when the nodes must
// match the counters.
TEST_P(ZoneKill, CountsFearPanicAndWarning) {
    const KillCase& c = GetParam();
    Apply(c.setup);
    // Together with Apply's settling this also outlasts the two seconds of an indicator raised
    // during the set-up, so one seen later comes from the kill being tested.
    match.Run(1.0f);       // earlier blood is gone
    match.tower->Reset();  // calm again, whatever the setup did
    match.ui->HideWarning();
    match.scene.Frame(kPhysicsFrame);
    // Taken as a baseline, so the check is about the 0.2 that a death adds, up to a ceiling of 1.
    const float fear = match.Fear();
    const std::vector<NodeHandle> bowmen = match.Bowmen(kSide);

    zone().KillBowman(c.index);

    EXPECT_EQ(zone().numberOfBowmen, c.bowmen);
    EXPECT_EQ(zone().numberOfSpearmen, c.spearmen);
    EXPECT_NEAR(match.Fear(), c.dies ? std::min(fear + 0.2f, 1.0f) : fear, 1e-6f);
    EXPECT_EQ(match.ZoneNode(kSide)->child(0)->activeSelf(), c.dies);
    EXPECT_EQ(match.Panicked(), c.panics);
    EXPECT_EQ(match.warning->activeSelf(), c.panics);
    if (c.dies) {
        // The node is only marked for destruction at this point, so the handle taken before the
        // kill can still be followed. The cast is sound because the cases with a negative index go
        // to the other branch.
        EXPECT_TRUE(bowmen[static_cast<size_t>(c.index)]->destroyPending());
        EXPECT_EQ(CountNodes("BowmanBlood"), 1);
    } else {
        for (const NodeHandle& b : bowmen) EXPECT_FALSE(b->destroyPending());
    }
    match.scene.Frame(kPhysicsFrame);
    EXPECT_EQ(match.Bowmen(kSide).size(), static_cast<size_t>(c.bowmen));
    EXPECT_EQ(match.Spearmen(kSide).size(), static_cast<size_t>(c.spearmen));
}

// Panic and the warning come when exactly one defender is left: from 1 bowman and 1 spearman, or
// from 2 bowmen and none. Going from the last defender to nobody adds fear and shows the indicator
// but causes no panic. Valid indices run from 0 to the count less one, so with one bowman index 1
// is already ignored, and a rejected index changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneKill,
    ::testing::Values(KillCase{"FirstLossConvertsASpearman", "", 0, 1, 1, true, false},
                      KillCase{"OneBowmanOneSpearmanEndsWithTheConvertedOne", "K0", 0, 1, 0, true,
                               true},
                      KillCase{"TwoBowmenOneSpearmanLeaveTwo", "A", 1, 2, 0, true, false},
                      KillCase{"TwoBowmenNoSpearmanLeaveOne", "A K0", 1, 1, 0, true, true},
                      KillCase{"ThreeBowmenLeaveTwo", "A A", 2, 2, 0, true, false},
                      KillCase{"TheLastDefenderDiesQuietly", "K0 K0", 0, 0, 0, true, false},
                      KillCase{"IndexAtTheCountIsIgnored", "", 1, 1, 2, false, false},
                      KillCase{"IndexPastTheCountIsIgnored", "A", 5, 2, 1, false, false},
                      KillCase{"NegativeIndexIsIgnored", "", -1, 1, 2, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpgradeZoneTest, AConvertedSpearmanWalksFromItsPlaceToTheFreeSlot) {
    zone().AddBowman();  // bowman 0 at -1, bowman 1 at the centre, one spearman
    SettleIn();
    // Must be read before the kill, which removes this spearman and puts a bowman in his place.
    const glm::vec3 spearmanPlace = match.Spearmen(kSide)[0]->position();
    // The bowman at the centre dies, yet the newcomer heads for 1.0 and not for the empty centre,
    // because two bowmen without a spearman stand at -1 and 1.
    zone().KillBowman(1);

    const std::vector<NodeHandle> bowmen = match.Bowmen(kSide);
    ASSERT_EQ(bowmen.size(), 2u);
    ExpectNear(bowmen[0]->position(), Slot(-1.0f));
    ExpectNear(bowmen[1]->position(), spearmanPlace);
    const Bowman& converted = *bowmen[1]->GetComponent<Bowman>();
    EXPECT_FALSE(converted.isActive);
    ExpectNear(converted.targetPosition, Slot(1.0f));
    EXPECT_TRUE(bowmen[1]->GetComponent<Animator>()->GetTrigger("Idle"));
    SettleIn();
    ExpectBowmenAt({-1.0f, 1.0f});
}

TEST_F(UpgradeZoneTest, ConvertingBesideTwoBowmenMakesThree) {
    zone().AddBowman();
    SettleIn();
    // Called directly, without a death: the argument is an index into the spearmen. Two bowmen and
    // one spearman become three and none, and the bowmen already there shift to -1.5 and 0 at
    // once.
    zone().ConvertSpearmanToBowman(0);
    EXPECT_EQ(zone().numberOfBowmen, 3);
    EXPECT_EQ(zone().numberOfSpearmen, 0);
    const std::vector<NodeHandle> bowmen = match.Bowmen(kSide);
    ASSERT_EQ(bowmen.size(), 3u);
    ExpectNear(bowmen[0]->position(), Slot(-1.5f));
    ExpectNear(bowmen[1]->position(), Slot(0.0f));
    ExpectNear(bowmen[2]->GetComponent<Bowman>()->targetPosition, Slot(1.5f));
    SettleIn();
    ExpectBowmenAt({-1.5f, 0.0f, 1.5f});
}

TEST_F(UpgradeZoneTest, FearAddsUpToOneOverKills) {
    Apply("A A");
    // Index 0 works three times with no frame in between because a dead bowman leaves the list
    // immediately and the others move down. Three deaths at 0.2 give 0.6.
    for (int i = 0; i < 3; ++i) zone().KillBowman(0);
    EXPECT_NEAR(match.Fear(), 0.6f, 1e-6f);
    // Two deaths on each of the five other sides would add 2.0 to the 0.6; the sum stops at 1. In
    // those zones the second victim is the spearman converted after the first.
    for (int side = 0; side < 6; ++side) {
        if (side == kSide) continue;
        match.Zone(side).KillBowman(0);
        match.Zone(side).KillBowman(0);
    }
    EXPECT_FLOAT_EQ(match.Fear(), 1.0f);
}

// ---- Indicator ----

TEST_F(UpgradeZoneTest, TheIndicatorBobsOverThePlatformForTwoSeconds) {
    Node& indicator = *match.ZoneNode(kSide)->child(0);
    zone().KillBowman(0);
    EXPECT_TRUE(indicator.activeSelf());
    for (int i = 0; i < 60; ++i) {
        match.scene.Frame(kPhysicsFrame);
        // The bobbing follows the match clock, not the time since the kill, so the indicator can
        // appear at any point of its swing, between 4 and 6 units above the centre slot.
        const float t = match.scene.clock().time;
        const glm::vec3 expected = Slot(0.0f) + kWorldUp * (5.0f + std::sin(t));
        ExpectNear(indicator.position(), expected, 1e-3f);
    }
    match.Run(0.75f);  // 1.95 s after the kill
    EXPECT_TRUE(indicator.activeSelf());
    // Now 2.05 s after the kill, just past the two seconds.
    match.Run(0.1f);
    EXPECT_FALSE(indicator.activeSelf());
    EXPECT_FALSE(FieldsOf(zone())["indicatorIsVisible"].get<bool>());
}

TEST_F(UpgradeZoneTest, ASecondDeathStartsTheTwoSecondsAgain) {
    Node& indicator = *match.ZoneNode(kSide)->child(0);
    zone().KillBowman(0);
    match.Run(1.5f);
    // Hits the spearman who was converted by the first kill. The first two seconds still had half
    // a second to run; if they were not restarted, the indicator would be gone by the next check.
    zone().KillBowman(0);
    match.Run(1.9f);  // 3.4 s after the first, 1.9 s after the second
    EXPECT_TRUE(indicator.activeSelf());
    match.Run(0.2f);
    EXPECT_FALSE(indicator.activeSelf());
}

// ---- Spiders attack bowmen ----

struct HeightCase {
    const char* name;
    float height;
    bool attacks;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const HeightCase& c, std::ostream* os) {
    *os << c.name;
}

class ZoneAttackHeight : public UpgradeZoneTest,
                         public ::testing::WithParamInterface<HeightCase> {};

TEST_P(ZoneAttackHeight, OnlySpidersFromHeight24AttackBowmen) {
    const HeightCase& c = GetParam();
    Spider* spider = SpiderAt(DefendersMatch::OnFace(kSide, c.height));
    // canAttack means the spider is still free to begin an attack, so it turns false once one has
    // started.
    EXPECT_EQ(spider->canAttack, !c.attacks);
    EXPECT_EQ(spider->speed == 0.0f, c.attacks);  // an attack holds it still
    if (c.attacks) {
        EXPECT_EQ(AttackedIndex(*spider), 0);
    }
}

// The limit itself counts as high enough: 24.0 attacks, 23.9 does not.
INSTANTIATE_TEST_SUITE_P(Cases, ZoneAttackHeight,
                         ::testing::Values(HeightCase{"Below", 23.9f, false},
                                           HeightCase{"Exactly24", 24.0f, true},
                                           HeightCase{"OnTheTop", 27.5f, true}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ChoiceCase {
    const char* name;
    std::vector<float> offsets;  // the bowmen's places along the zone's right
    std::vector<bool> alive;
    // Position in the bowmen's list, which is also the position in offsets and alive.
    int attacked;  // -1: no attack
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class ZoneAttackChoice : public UpgradeZoneTest,
                         public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ZoneAttackChoice, TheSpiderGoesForTheBowmanTheRulesPick) {
    const ChoiceCase& c = GetParam();
    // Purchases bring the zone to the number of bowmen the case needs: none for one, one for two,
    // two for three.
    Apply(c.offsets.size() == 3 ? "A A" : (c.offsets.size() == 2 ? "A" : ""));
    SettleIn();
    for (size_t i = 0; i < c.offsets.size(); ++i) {
        match.Bowmen(kSide)[i]->SetPosition(Slot(c.offsets[i]));
        // The flag is cleared without KillBowman, so the bowman stays in the list and the counts
        // do not change. That leaves the choice among the living as the only thing affected.
        match.BowmanAt(kSide, static_cast<int>(i)).isAlive = c.alive[i];
    }
    // The spider sits on the platform's middle line, level with the bowmen's feet.
    Spider* spider = SpiderAt(Slot(0.0f) + kWorldUp * 0.5f);
    if (c.attacked < 0) {
        EXPECT_TRUE(spider->canAttack);
        EXPECT_NE(spider->speed, 0.0f);
    } else {
        EXPECT_FALSE(spider->canAttack);
        EXPECT_EQ(AttackedIndex(*spider), c.attacked);
    }
}

// With all alive, the first or second bowman is picked only when strictly nearer than the others;
// otherwise the last one is. With offsets 1, 1 and 2 the spider thus goes for the third, although
// he is the farthest. With one of three dead, the nearer of the two living is taken: 0.5 (dead), 2
// and -3 gives index 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZoneAttackChoice,
    ::testing::Values(
        ChoiceCase{"ThreeNearestFirst", {0.5f, 2.0f, -3.0f}, {true, true, true}, 0},
        ChoiceCase{"ThreeNearestSecond", {2.0f, 0.5f, -3.0f}, {true, true, true}, 1},
        ChoiceCase{"ThreeNearestThird", {2.0f, -3.0f, 0.5f}, {true, true, true}, 2},
        // Ties are made by standing bowmen on the same spot, so their distances are equal.
        ChoiceCase{"ThreeFirstTwoTiedGoesToTheThird", {1.0f, 1.0f, 2.0f}, {true, true, true}, 2},
        ChoiceCase{"ThreeLastTwoTiedGoesToTheThird", {2.0f, 1.0f, 1.0f}, {true, true, true}, 2},
        ChoiceCase{"ThreeAllTiedGoesToTheThird", {1.0f, 1.0f, 1.0f}, {true, true, true}, 2},
        ChoiceCase{"ThreeNearestDeadThenSecond", {0.5f, 2.0f, -3.0f}, {false, true, true}, 1},
        ChoiceCase{"ThreeSecondNearestDeadThenFirst", {2.0f, 0.5f, -3.0f}, {true, false, true}, 0},
        ChoiceCase{"ThreeThirdNearestDeadThenSecond", {-3.0f, 2.0f, 0.5f}, {true, true, false}, 1},
        ChoiceCase{"ThreeAllDeadNoAttack", {0.5f, 2.0f, -3.0f}, {false, false, false}, -1},
        ChoiceCase{"TwoNearestFirst", {0.5f, 2.0f}, {true, true}, 0},
        ChoiceCase{"TwoNearestSecond", {2.0f, 0.5f}, {true, true}, 1},
        ChoiceCase{"TwoTiedGoesToTheSecond", {1.0f, 1.0f}, {true, true}, 1},
        ChoiceCase{"TwoNearestDead", {0.5f, 2.0f}, {false, true}, 1},
        ChoiceCase{"OneAlive", {3.0f}, {true}, 0},
        ChoiceCase{"OneDeadNoAttack", {0.0f}, {false}, -1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpgradeZoneTest, NoBowmanNoAttackAndSeveralSpidersMayGoForOneBowman) {
    Spider* first = SpiderAt(DefendersMatch::OnFace(kSide, 24.5f, -1.0f));
    Spider* second = SpiderAt(DefendersMatch::OnFace(kSide, 24.5f, 1.0f));
    EXPECT_FALSE(first->canAttack);
    EXPECT_FALSE(second->canAttack);
    // The first spider is already after bowman 0; an attack does not reserve him.
    EXPECT_EQ(AttackedIndex(*second), 0);

    Apply("K0 K0 K0");
    match.scene.Frame(kPhysicsFrame);
    Spider* third = SpiderAt(DefendersMatch::OnFace(kSide, 24.5f));
    EXPECT_TRUE(third->canAttack);
}

TEST_F(UpgradeZoneTest, DeadSpidersAndSpidersOfOtherSidesDoNotAttack) {
    // Put at height 10, out of reach, so that it dies before it could start an attack; only then
    // is it moved up to the platform.
    Spider* dead = SpiderAt(DefendersMatch::OnFace(kSide, 10.0f));
    dead->SpiderDeath();
    dead->node().SetPosition(DefendersMatch::OnFace(kSide, 24.5f));
    match.scene.Frame(kPhysicsFrame);
    EXPECT_TRUE(dead->canAttack);
    // A spider of side 2 at side 1's platform: only side 2's zone, which has no bowman, sends it.
    for (int i = 0; i < 3; ++i) match.Zone(2).KillBowman(0);
    match.scene.Frame(kPhysicsFrame);
    Spider* stray = match.AddSpider(2, Slot(0.0f) + kWorldUp * 0.5f);
    EXPECT_TRUE(stray->canAttack);
}

// ---- Targets of bowmen and spearmen ----

TEST_F(UpgradeZoneTest, BowmenShootOnlyAtTheFirstMarkedSpiderOfTheirSide) {
    zone().AddBowman();
    // The spider added first is marked second, so the test can tell the order of marking from the
    // order of arrival.
    Spider* a = SpiderAt(DefendersMatch::OnFace(kSide, 0.0f, -1.0f));
    Spider* b = SpiderAt(DefendersMatch::OnFace(kSide, 5.0f, 1.0f));
    match.scene.Frame(kPhysicsFrame);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(match.BowmanAt(kSide, i).target);

    match.Mark(b);
    match.Mark(a);
    match.scene.Frame(kPhysicsFrame);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(match.BowmanAt(kSide, i).target, b->nodeHandle());
    EXPECT_FALSE(match.BowmanAt(0, 0).target);  // other sides have no marks

    // Taking away the first mark moves the next one up, and taking away the last leaves the bowmen
    // without a target. Targets are checked after a frame each time.
    match.controller->RemoveSpiderFromTargets(b->nodeHandle(), kSide);
    match.scene.Frame(kPhysicsFrame);
    EXPECT_EQ(match.BowmanAt(kSide, 0).target, a->nodeHandle());
    match.controller->RemoveSpiderFromTargets(a->nodeHandle(), kSide);
    match.scene.Frame(kPhysicsFrame);
    EXPECT_FALSE(match.BowmanAt(kSide, 0).target);
}

struct SpearCase {
    const char* name;
    float height;
    float along;    // the spider's place along the zone's right
    bool together;  // both spearmen on one spot, so the spider is as near to each
    int taker;      // the spearman who gets it, -1 none
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const SpearCase& c, std::ostream* os) {
    *os << c.name;
}

class ZoneSpearmen : public UpgradeZoneTest, public ::testing::WithParamInterface<SpearCase> {};

TEST_P(ZoneSpearmen, TheNearerFreeSpearmanGetsTheSpider) {
    const SpearCase& c = GetParam();
    // Standing both on the same spot makes the two distances exactly equal, with no rounding to
    // tip the choice.
    if (c.together) match.Spearmen(kSide)[1]->SetPosition(match.Spearmen(kSide)[0]->position());
    // The last argument is a height relative to the platform at 24.5, so a case height of 20
    // becomes -4.5.
    Spider* spider = SpiderAt(match.ZonePoint(kSide, c.along, 0.4f, c.height - 24.5f));
    // Both spearmen are checked, so a taker of -1 demands that neither has the spider, and the
    // other cases that just one does.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(match.SpearmanAt(kSide, i).attackTarget == spider->nodeHandle(), i == c.taker)
            << "spearman " << i;
    }
}

// Spearmen are given spiders from height 20 inclusive, and a tie goes to the second. The heights
// stay below 24, where a spearman would strike, so the target is still there to be compared.
INSTANTIATE_TEST_SUITE_P(Cases, ZoneSpearmen,
                         ::testing::Values(SpearCase{"TooLow", 19.9f, -1.0f, false, -1},
                                           SpearCase{"NearerTheFirst", 20.0f, -1.0f, false, 0},
                                           SpearCase{"NearerTheSecond", 21.0f, 1.5f, false, 1},
                                           SpearCase{"EvenGoesToTheSecond", 22.0f, 0.0f, true, 1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpgradeZoneTest, BusySpearmenKeepTheirTargetsAndNoSpiderGetsTwo) {
    // All three spiders sit at 21.5: high enough to be handed out, too low to be struck, so the
    // spearmen stay busy with them.
    Spider* first = SpiderAt(match.ZonePoint(kSide, -1.0f, 0.4f, -3.0f));
    Spider* second = SpiderAt(match.ZonePoint(kSide, -1.2f, 0.4f, -3.0f));
    Spider* third = SpiderAt(match.ZonePoint(kSide, -0.8f, 0.4f, -3.0f));
    Spearman& s0 = match.SpearmanAt(kSide, 0);
    Spearman& s1 = match.SpearmanAt(kSide, 1);
    EXPECT_EQ(s0.attackTarget, first->nodeHandle());
    // Nearer the first spearman, who is busy: the second one takes it.
    EXPECT_EQ(s1.attackTarget, second->nodeHandle());
    match.scene.Frame(kPhysicsFrame);
    EXPECT_EQ(s0.attackTarget, first->nodeHandle());
    EXPECT_EQ(s1.attackTarget, second->nodeHandle());
    EXPECT_NE(s0.attackTarget, third->nodeHandle());
    EXPECT_NE(s1.attackTarget, third->nodeHandle());
}

TEST_F(UpgradeZoneTest, ASpearmanKeepsADeadTargetUntilItsNodeIsGone) {
    Spider* first = SpiderAt(match.ZonePoint(kSide, -1.0f, 0.4f, -3.0f));
    Spearman& s0 = match.SpearmanAt(kSide, 0);
    ASSERT_EQ(s0.attackTarget, first->nodeHandle());
    first->SpiderDeath();
    // Added where the first spearman stands nearest, but he still holds the dead spider, so it has
    // to go to the other one.
    Spider* next = SpiderAt(match.ZonePoint(kSide, -1.0f, 0.4f, -3.5f));
    match.scene.Frame(kPhysicsFrame);
    EXPECT_EQ(s0.attackTarget, first->nodeHandle());
    EXPECT_EQ(match.SpearmanAt(kSide, 1).attackTarget, next->nodeHandle());

    match.scene.Destroy(first->nodeHandle());
    match.scene.Frame(kPhysicsFrame);  // gone at the end of this frame
    Spider* last = SpiderAt(match.ZonePoint(kSide, -1.0f, 0.4f, -4.0f));
    // Once the dead spider's node is gone the first spearman counts as free, while the second is
    // still busy with the spider before.
    EXPECT_EQ(s0.attackTarget, last->nodeHandle());
}

TEST_F(UpgradeZoneTest, ALoneSpearmanTakesAnyFreeSpider) {
    zone().AddBowman();
    match.scene.Frame(kPhysicsFrame);
    ASSERT_EQ(match.Spearmen(kSide).size(), 1u);
    // At 2.5 along the zone this spider is well off to one side; with a single spearman there is
    // nobody to compare distances with.
    Spider* far = SpiderAt(match.ZonePoint(kSide, 2.5f, 0.4f, -4.0f));
    EXPECT_EQ(match.SpearmanAt(kSide, 0).attackTarget, far->nodeHandle());
    // A later spider nearer the middle does not displace the target he already has.
    SpiderAt(match.ZonePoint(kSide, 0.0f, 0.4f, -4.0f));
    EXPECT_EQ(match.SpearmanAt(kSide, 0).attackTarget, far->nodeHandle());
}

}  // namespace
}  // namespace hk::siege
