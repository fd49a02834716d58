// A bowman on its zone: the levels as numbers, walking in, shooting at the marked spider at the
// level's interval, the arrow it launches, its death and its revival.

#include "siege/defenders/bowman.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "platform/ui/animator.h"
#include "siege/defenders/arrow.h"
#include "siege/defenders/defenders_match.h"
#include "siege/match/tower_side.h"
#include "test_steps.h"

namespace hk::siege {
namespace {

constexpr int kBowmanSide = 1;

// ---- Levels ----

struct LevelCase {
    // Both upgrades are linear in the level. Shots per second are 1.5 + 0.1 per level, so level 5
    // gives 1 / 2.0 = 0.5 seconds; the animation speed is 2 + 0.2 per level and the damage 1 +
    // 0.25 per level.
    int level;
    float interval;
    float firingSpeed;
    float damage;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "level " << c.level;
}

class BowmanLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(BowmanLevels, TurnIntoShotIntervalAnimationSpeedAndDamage) {
    const LevelCase& c = GetParam();
    // The table rounds intervals to three decimals (1 / 1.7 is written as 0.588), hence the wider
    // tolerance here.
    EXPECT_NEAR(Bowman::ShotInterval(c.level), c.interval, 1e-3f);
    EXPECT_FLOAT_EQ(Bowman::ArrowDamage(c.level), c.damage);

    DefendersMatch match;
    Bowman& bowman = match.BowmanAt(kBowmanSide, 0);
    bowman.fireRateUpgradeLevel = c.level;
    match.scene.Frame(kPhysicsFrame);
    match.scene.Frame(
        kPhysicsFrame);  // the animator takes the value in the frame's animation phase
    EXPECT_FLOAT_EQ(bowman.node().GetComponent<Animator>()->GetFloat("FiringSpeed"), c.firingSpeed);
}

INSTANTIATE_TEST_SUITE_P(Table, BowmanLevels,
                         ::testing::Values(LevelCase{0, 0.667f, 2.0f, 1.0f},
                                           LevelCase{1, 0.625f, 2.2f, 1.25f},
                                           LevelCase{2, 0.588f, 2.4f, 1.5f},
                                           LevelCase{5, 0.5f, 3.0f, 2.25f},
                                           LevelCase{10, 0.4f, 4.0f, 3.5f}),
                         [](const auto& p) { return "Level" + std::to_string(p.param.level); });

// ---- Shooting ----

class BowmanTest : public ::testing::Test {
protected:
    // Its constructor has already restarted the match and run the frames in which the bowman takes
    // its place.
    DefendersMatch match;
    Bowman* bowman = nullptr;
    Spider* spider = nullptr;

    void SetUp() override {
        bowman = &match.BowmanAt(kBowmanSide, 0);
        // Added but not marked: the bowman has no target until a test calls Mark.
        spider = match.AddSpider(kBowmanSide, DefendersMatch::OnFace(kBowmanSide, 0.0f, 1.0f));
        spider->health = 1000.0f;  // it lives through every arrow of a test
    }
    // Counts live arrows, not shots fired, so the number drops when an arrow is removed.
    int Arrows() const { return static_cast<int>(match.Live("Arrow").size()); }
    /// Game times of the frames in which new arrows appeared, over `seconds`.
    std::vector<float> ShotTimes(float seconds, float frame = kFrame) {
        std::vector<float> times;
        int seen = Arrows();
        for (float t = 0.0f; t < seconds; t += frame) {
            match.scene.Frame(frame);
            const int now = Arrows();
            // One entry per new arrow, so two arrows in one frame would give two equal times and a
            // gap of zero, which the interval test rejects.
            for (int i = seen; i < now; ++i) times.push_back(match.scene.clock().time);
            // Follows the count down as well, so that after an arrow has gone the next one still
            // shows as new.
            seen = now;
        }
        return times;
    }
};

class BowmanShotRate : public BowmanTest, public ::testing::WithParamInterface<int> {};

TEST_P(BowmanShotRate, ShotsAreAtLeastTheIntervalApartAndLessThanAFrameLater) {
    const int level = GetParam();
    bowman->fireRateUpgradeLevel = level;
    match.Mark(spider);
    const std::vector<float> times = ShotTimes(4.0f);
    const float interval = Bowman::ShotInterval(level);
    // Four shots give at least three gaps to check; with fewer than two the loop below would pass
    // without testing anything.
    ASSERT_GE(times.size(), 4u);
    for (size_t i = 1; i < times.size(); ++i) {
        const float gap = times[i] - times[i - 1];
        EXPECT_GE(gap, interval - 1e-4f) << "shot " << i;
        // A shot can only fall on a frame, so it may come up to one frame after the interval has
        // run out.
        EXPECT_LT(gap, interval + kFrame + 1e-4f) << "shot " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, BowmanShotRate, ::testing::Values(0, 1, 5, 10),
                         [](const auto& p) { return "Level" + std::to_string(p.param); });

TEST_F(BowmanTest, HoldsFireWithoutATargetThenShootsTheFrameItGetsOne) {
    // Far longer than the 0.667 second interval of level 0, so only the missing target holds the
    // shot back.
    match.Run(3.0f);
    EXPECT_EQ(Arrows(), 0);
    match.Mark(spider);
    match.scene.Frame(kPhysicsFrame);
    EXPECT_EQ(Arrows(), 1);
    match.scene.Frame(kPhysicsFrame);
    EXPECT_EQ(Arrows(), 1);  // at most one arrow per frame, then the interval
}

TEST_F(BowmanTest, TheArrowLeavesTheBowAtTheAimPointWithTheLevelsDamage) {
    bowman->damageUpgradeLevel = 10;
    match.Run(1.0f);
    match.Mark(spider);
    // Bow and aim point are read before the frame that shoots, to get the expected line
    // independently of the arrow. The aim point is a node deep in the spider, reached by child
    // index, so a reordered spider template breaks this lookup.
    const glm::vec3 bow = bowman->bowTransform->position();
    const glm::vec3 aim = spider->node().child(1)->child(0)->child(0)->position();
    match.scene.Frame(kPhysicsFrame);

    const std::vector<NodeHandle> arrows = match.Live("Arrow");
    ASSERT_EQ(arrows.size(), 1u);
    Node& arrow = *arrows[0];
    // The arrow has no parent, so its flight does not depend on the bowman or the zone.
    EXPECT_FALSE(arrow.parent());
    const glm::vec3 direction = glm::normalize(aim - bow);
    EXPECT_LT(glm::distance(arrow.forward(), direction), 1e-4f);
    const glm::vec3 velocity = arrow.GetComponent<RigidBody>()->velocity();
    EXPECT_NEAR(glm::length(velocity), 200.0f, 1e-2f);
    EXPECT_LT(glm::distance(velocity / 200.0f, direction), 1e-4f);
    EXPECT_FLOAT_EQ(arrow.GetComponent<Arrow>()->damage, 3.5f);

    Animator& animator = *bowman->node().GetComponent<Animator>();
    EXPECT_TRUE(animator.IsInState("Fire"));
    AudioSource& sound = *bowman->node().GetComponent<AudioSource>();
    EXPECT_TRUE(sound.isPlaying());
    EXPECT_GE(sound.volume(), 0.8f);
    EXPECT_LE(sound.volume(), 1.0f);
}

TEST_F(BowmanTest, ShotsDownTheFaceLeaveFromOutsideTheLedge) {
    // The ledge under the platform reaches 8.55 from the axis; the arrow's line to a spider on
    // the face below must pass outside it at the ledge's height.
    const glm::vec3 bow = bowman->bowTransform->position();
    for (float height : {-40.0f, 0.0f, 15.0f, 20.0f}) {
        const glm::vec3 aim = DefendersMatch::OnFace(kBowmanSide, height, 0.0f, 8.42f);
        // The fraction of the way from bow to aim at which the line reaches the ledge's height,
        // 24.5. With a bow at 28 and an aim at 20 it would be 3.5 / 8 = 0.4375. The aim lies 8.42
        // out, inside the ledge's edge, so the highest aim is the tightest case: its line has come
        // furthest in by then.
        const float t = (bow.y - 24.5f) / (bow.y - aim.y);
        const glm::vec3 atLedge = bow + (aim - bow) * t;
        EXPECT_GT(glm::dot(atLedge, SideDirection(kBowmanSide)), 8.55f + 0.06f)
            << "height " << height;
    }
}

TEST_F(BowmanTest, ABowmanThatIsNotAliveWalksToItsSpotButNeverShoots) {
    bowman->isAlive = false;
    bowman->isActive = false;
    const glm::vec3 start = bowman->node().position();
    bowman->targetPosition = start + glm::vec3(1.0f, 0.0f, 0.0f);
    match.Mark(spider);
    match.scene.Frame(0.25f);
    // Half a unit in a quarter of a second: the walk goes at 2 units a second.
    EXPECT_NEAR(glm::distance(bowman->node().position(), start), 0.5f, 1e-4f);
    EXPECT_FALSE(bowman->isActive);
    match.Run(1.0f);
    // Arrival alone makes it active, even while it is not alive; isAlive is what still holds back
    // the shots below.
    EXPECT_TRUE(bowman->isActive);
    EXPECT_LT(glm::distance(bowman->node().position(), bowman->targetPosition), 1e-5f);
    match.Run(2.0f);
    EXPECT_EQ(Arrows(), 0);
}

TEST_F(BowmanTest, WalkingInItShootsNothingAndNocksOnArrival) {
    bowman->isActive = false;
    bowman->targetPosition = bowman->node().position() + bowman->node().right() * 1.5f;
    match.Mark(spider);
    // The 1.5 units take 0.75 seconds, so it is still walking at 0.7 and has arrived by 0.8.
    match.Run(0.7f);
    EXPECT_EQ(Arrows(), 0);
    match.Run(0.1f);
    EXPECT_TRUE(bowman->isActive);
    EXPECT_TRUE(bowman->node().GetComponent<Animator>()->IsInState("Nock"));
    // Its shot timer runs only while it stands on its spot.
    match.Run(0.6f);
    EXPECT_EQ(Arrows(), 0);
    match.Run(0.1f);
    EXPECT_EQ(Arrows(), 1);
}

TEST_F(BowmanTest, ABowmanWithoutItsSideContainerHoldsFireUntilItGetsOne) {
    NodeHandle node =
        match.scene.Instantiate(MakeBowmanTemplate(), glm::vec3(0.0f, 30.0f, 0.0f), kIdentity);
    Bowman& loose = *node->GetComponent<Bowman>();
    loose.targetPosition = node->position();
    // The target is set directly and the spider stays unmarked, so the match's own bowman holds
    // fire and an arrow counted here comes from this one.
    loose.target = spider->nodeHandle();
    match.Run(2.0f);
    EXPECT_TRUE(loose.isActive);
    EXPECT_EQ(Arrows(), 0);
    loose.spidersContainer = match.spidersContainer;
    loose.bowmanSide = kBowmanSide;
    // Found on its next frame; its shot timer starts from there.
    match.Run(0.6f);
    EXPECT_EQ(Arrows(), 0);
    match.Run(0.1f);
    EXPECT_EQ(Arrows(), 1);
}

// ---- Death and revival ----

TEST_F(BowmanTest, DeathLeavesBloodWithACryAndRemovesTheBowman) {
    Node& node = bowman->node();
    // Worked out before the death, since the node is gone after the next frame; from then on only
    // the handle may be asked.
    const glm::vec3 at = node.position() + node.up() * 0.75f;
    NodeHandle handle = node.handle();
    bowman->BowmanDeath();
    const std::vector<NodeHandle> blood = match.Live("BowmanBlood");
    ASSERT_EQ(blood.size(), 1u);
    EXPECT_LT(glm::distance(blood[0]->position(), at), 1e-4f);
    EXPECT_LT(AngleBetween(blood[0]->rotation(), kIdentity), 0.01f);
    // The cry plays from the blood's own audio source, which is why it outlasts the bowman.
    AudioSource& cry = *blood[0]->GetComponent<AudioSource>();
    EXPECT_GE(cry.pitch(), 0.9f);
    EXPECT_LE(cry.pitch(), 1.1f);
    match.scene.Frame(kPhysicsFrame);
    EXPECT_FALSE(handle);
    EXPECT_TRUE(cry.isPlaying());
    match.Run(2.0f);
    EXPECT_TRUE(match.Live("BowmanBlood").empty());  // it removes itself
}

TEST_F(BowmanTest, DelayedRevivalTakesItOutOfTheFightForAWhile) {
    match.Mark(spider);
    match.Run(1.0f);
    // The routine runs up to its first wait inside this call, so the bowman is out and hidden
    // before another frame passes.
    bowman->StartRoutine(bowman->DelayedRevival(2.0f));
    Renderable& body = *bowman->node().child(0)->GetComponent<Renderable>();
    EXPECT_FALSE(bowman->isAlive);
    EXPECT_FALSE(body.visible);
    // The baseline for a count of live arrows. The whole test runs 3.8 seconds, under an arrow's
    // five-second life, so none ages out and upsets the comparison.
    const int arrows = Arrows();
    // Stops just short of the 2 second delay, though several shot intervals would have fitted in.
    match.Run(1.9f);
    EXPECT_EQ(Arrows(), arrows);
    match.Run(0.2f);
    EXPECT_TRUE(bowman->isAlive);
    EXPECT_TRUE(body.visible);
    match.Run(0.7f);  // the shot timer stood still while it was out
    EXPECT_GT(Arrows(), arrows);
}

}  // namespace
}  // namespace hk::siege
