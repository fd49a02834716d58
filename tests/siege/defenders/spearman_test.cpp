// A spearman from the real template: ready while it has a target, turning and thrusting once the
// target is alive at height 24, the kill when the thrust lands, and freedom again afterwards.

#include "siege/defenders/spearman.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/core/math.h"
#include "platform/ui/animator.h"
#include "siege/defenders/defenders_match.h"
#include "siege/scene/defender_templates.h"

namespace hk::siege {
namespace {

// A spearman on its own, at the height of the platforms, looking out along +z; its targets are
// spiders no zone sees, so only the spearman acts on them.
class SpearmanTest : public ::testing::Test {
protected:
    DefendersMatch match;
    Spearman* spearman = nullptr;
    Animator* animator = nullptr;

    void SetUp() override {
        NodeHandle node =
            match.scene.Instantiate(MakeSpearmanTemplate(), glm::vec3(0.0f, 24.5f, 20.0f),
                                    LookRotation(kForward, kWorldUp));
        spearman = node->GetComponent<Spearman>();
        animator = node->GetComponent<Animator>();
        match.scene.Frame(kPhysicsFrame);
    }
    Spider* Target(glm::vec3 position) {
        Spider* spider = match.AddLooseSpider(position);
        spearman->attackTarget = spider->nodeHandle();
        return spider;
    }
    /// Frames until the spider dies (at most `limit` seconds); the game time it took.
    float TimeToKill(Spider& spider, float limit = 2.0f) {
        const float start = match.scene.clock().time;
        for (float t = 0.0f; t < limit && spider.isAlive; t += kPhysicsFrame)
            match.scene.Frame(kPhysicsFrame);
        return match.scene.clock().time - start;
    }
};

TEST_F(SpearmanTest, SetsItsAttackSpeedAndIdlesWithoutATarget) {
    EXPECT_FLOAT_EQ(animator->GetFloat("AttackSpeed"), 2.0f);
    match.Run(0.5f);
    EXPECT_FALSE(animator->GetBool("Ready"));
    EXPECT_TRUE(animator->IsInState("Idle"));
}

struct ReachCase {
    const char* name;
    float height;
    bool attacks;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const ReachCase& c, std::ostream* os) {
    *os << c.name;
}

class SpearmanReach : public SpearmanTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(SpearmanReach, WaitsReadyBelow24AndAttacksFromThere) {
    const ReachCase& c = GetParam();
    Spider* spider = Target(glm::vec3(3.0f, c.height, 26.0f));
    match.Run(1.0f);
    EXPECT_EQ(spider->isAlive, !c.attacks);
    if (c.attacks) {
        EXPECT_FALSE(spearman->attackTarget);
        EXPECT_EQ(match.Gold(), 3);
    } else {
        EXPECT_EQ(spearman->attackTarget, spider->nodeHandle());
        EXPECT_TRUE(animator->GetBool("Ready"));
        EXPECT_TRUE(animator->IsInState("Ready"));
        EXPECT_FALSE(animator->GetTrigger("Attack"));
        EXPECT_LT(glm::distance(spearman->node().forward(), kForward), 1e-5f);  // not turned
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpearmanReach,
                         ::testing::Values(ReachCase{"JustBelow", 23.9f, false},
                                           ReachCase{"Exactly24", 24.0f, true},
                                           ReachCase{"Above", 30.0f, true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SpearmanTest, TheThrustLandsAFifthOfASecondIntoTheAttack) {
    Spider* spider = Target(glm::vec3(0.0f, 25.0f, 22.0f));
    // The frame it is given the target it gets ready, the next it attacks; the thrust lands
    // 0.4 s into the attack clip, which runs at "AttackSpeed" 2.
    const float took = TimeToKill(*spider);
    EXPECT_FALSE(spider->isAlive);
    EXPECT_GE(took, 0.2f);
    EXPECT_LE(took, 0.2f + 3.0f * kPhysicsFrame);
    EXPECT_FALSE(spearman->attackTarget);
}

TEST_F(SpearmanTest, TurnsOnlyAboutTheVerticalTowardsTheTarget) {
    Target(glm::vec3(5.0f, 40.0f, 20.0f));  // up and to the right
    match.scene.Frame(kPhysicsFrame);
    const glm::vec3 forward = spearman->node().forward();
    EXPECT_LT(glm::distance(forward, glm::vec3(1.0f, 0.0f, 0.0f)), 1e-5f);
    EXPECT_LT(glm::distance(spearman->node().up(), kWorldUp), 1e-5f);
}

TEST_F(SpearmanTest, TheKillDoesNotDependOnDistance) {
    Spider* spider = Target(glm::vec3(0.0f, 60.0f, -80.0f));
    TimeToKill(*spider);
    EXPECT_FALSE(spider->isAlive);
}

TEST_F(SpearmanTest, ATargetKilledByArrowsBeforeTheThrustPaysOnceAndFreesTheSpearman) {
    Spider* spider = Target(glm::vec3(0.0f, 25.0f, 22.0f));
    match.scene.Frame(kPhysicsFrame);
    match.scene.Frame(kPhysicsFrame);
    ASSERT_TRUE(animator->IsInState("Attack"));
    spider->ReceiveDamage(spider->health, true);
    EXPECT_EQ(match.Gold(), 3);
    match.Run(0.5f);
    EXPECT_EQ(match.Gold(), 3);
    EXPECT_FALSE(spearman->attackTarget);
}

TEST_F(SpearmanTest, ADeadTargetKeepsItReadyUntilTheNodeIsGone) {
    Spider* spider = Target(glm::vec3(0.0f, 22.0f, 22.0f));
    spider->SpiderDeath();
    spider->node().SetPosition(glm::vec3(0.0f, 25.0f, 22.0f));
    match.Run(0.5f);
    EXPECT_EQ(spearman->attackTarget, spider->nodeHandle());
    EXPECT_TRUE(animator->GetBool("Ready"));
    EXPECT_FALSE(animator->IsInState("Attack"));
    match.scene.Destroy(spider->nodeHandle());
    match.Run(0.1f);
    EXPECT_FALSE(spearman->attackTarget);
    EXPECT_FALSE(animator->GetBool("Ready"));
}

TEST_F(SpearmanTest, ALandedThrustIsNeverFollowedByAnEmptyOne) {
    Spider* first = Target(glm::vec3(0.0f, 25.0f, 22.0f));
    TimeToKill(*first);
    ASSERT_FALSE(first->isAlive);
    // A new target at once, but still below the strike height: nothing may hit it.
    Spider* second = Target(glm::vec3(0.0f, 22.0f, 22.0f));
    match.Run(1.5f);
    EXPECT_TRUE(second->isAlive);
    EXPECT_EQ(spearman->attackTarget, second->nodeHandle());
}

TEST_F(SpearmanTest, AttackReachedWithoutATargetOnlyFreesIt) {
    spearman->AttackReached();
    EXPECT_FALSE(spearman->attackTarget);
    Spider* spider = Target(glm::vec3(0.0f, 10.0f, 22.0f));
    spearman->AttackReached();  // a thrust lands: the target dies whatever its height
    EXPECT_FALSE(spider->isAlive);
    EXPECT_FALSE(spearman->attackTarget);
}

}  // namespace
}  // namespace hk::siege
