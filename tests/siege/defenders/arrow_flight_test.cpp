// Arrows and bolts in the physics world: launched at a spider they hit it once and stick, a dead
// one takes no damage, and the bowman's arrows kill a marked spider on its face.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "siege/defenders/arrow.h"
#include "siege/defenders/crossbow.h"
#include "siege/defenders/defenders_match.h"
#include "siege/scene/defender_templates.h"
#include "siege/scene/free_flight.h"
#include "siege/scene/tuning.h"

namespace hk::siege {
namespace {

constexpr int kSide = 1;

class ArrowFlight : public ::testing::TestWithParam<float> {
protected:
    DefendersMatch match;

    /// An arrow launched from 30 units above `target` straight at it.
    NodeHandle Launch(const TemplateRef& t, glm::vec3 target, float speed, float damage) {
        return LaunchFrom(t, target + kWorldUp * 30.0f, target, speed, damage);
    }
    /// An arrow launched from `from` straight at `target`.
    NodeHandle LaunchFrom(const TemplateRef& t, glm::vec3 from, glm::vec3 target, float speed,
                          float damage) {
        const glm::vec3 direction = Normalized(target - from);
        NodeHandle arrow = match.scene.Instantiate(t, from, LookRotation(direction, kForward));
        arrow->GetComponent<RigidBody>()->SetVelocity(direction * speed);
        arrow->GetComponent<Arrow>()->damage = damage;
        return arrow;
    }
    void Fly(float seconds) { match.Run(seconds, GetParam()); }
};

TEST_P(ArrowFlight, AnArrowAtFullSpeedHitsOnceAndSticks) {
    Spider* spider = match.AddSpider(kSide, DefendersMatch::OnFace(kSide, 0.0f));
    spider->health = 10.0f;
    NodeHandle arrow = Launch(MakeArrowTemplate(), spider->node().position(), 200.0f, 1.25f);
    Fly(0.5f);

    EXPECT_FLOAT_EQ(spider->health, 8.75f);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->parent(), spider->nodeHandle());
    EXPECT_FALSE(arrow->GetComponent<RigidBody>());
    EXPECT_TRUE(arrow->GetComponents<Collider>().empty());
    EXPECT_FALSE(arrow->GetComponent<Arrow>());
    EXPECT_FALSE(arrow->GetComponent<Trail>()->emitting);
    // Its head stays where it went in, at the spider's sphere (radius 7 at the spider's scale).
    const glm::vec3 head = arrow->position() + arrow->forward() * tuning::kArrowHeadForward;
    const float radius = 7.0f * tuning::kNormalSpider.scale;
    EXPECT_NEAR(glm::distance(head, spider->node().position()), radius, 0.1f);
    Fly(1.0f);
    EXPECT_FLOAT_EQ(spider->health, 8.75f);
}

TEST_P(ArrowFlight, AStuckArrowStillGoesFiveSecondsAfterLaunch) {
    Spider* spider = match.AddSpider(kSide, DefendersMatch::OnFace(kSide, 0.0f));
    spider->health = 10.0f;
    NodeHandle arrow = Launch(MakeArrowTemplate(), spider->node().position(), 200.0f, 1.0f);
    Fly(4.8f);
    EXPECT_TRUE(arrow);
    Fly(0.4f);
    EXPECT_FALSE(arrow);
}

TEST_P(ArrowFlight, AnArrowThatMissesFliesOnAndGoesAfterFiveSeconds) {
    NodeHandle arrow = Launch(MakeArrowTemplate(), glm::vec3(100.0f, 0.0f, 100.0f), 200.0f, 1.0f);
    Fly(1.0f);
    EXPECT_LT(arrow->position().y, -100.0f);  // no gravity: it keeps its line
    Fly(4.3f);
    EXPECT_FALSE(arrow);
}

TEST_P(ArrowFlight, AnArrowClearOfThePlaySpaceFliesOnByItselfAtItsSpeed) {
    // From the top of the tower down past the foot, missing everything.
    const glm::vec3 from(30.0f, 20.0f, 0.0f);
    NodeHandle arrow =
        LaunchFrom(MakeArrowTemplate(), from, glm::vec3(30.0f, -200.0f, 0.0f), 200.0f, 1.0f);
    Fly(0.2f);  // 40 units down: still where spiders can be
    ASSERT_TRUE(arrow->GetComponent<RigidBody>());
    EXPECT_FALSE(arrow->GetComponent<FreeFlight>()->flyingFree());
    Fly(0.3f);  // below the lowest spider's reach
    EXPECT_TRUE(arrow->GetComponent<FreeFlight>()->flyingFree());
    EXPECT_FALSE(arrow->GetComponent<RigidBody>());
    EXPECT_TRUE(arrow->GetComponents<Collider>().empty());
    const glm::vec3 before = arrow->position();
    Fly(1.0f);
    EXPECT_NEAR(arrow->position().y, before.y - 200.0f, 0.5f);
    EXPECT_NEAR(arrow->position().x, 30.0f, 1e-3f);
    Fly(3.6f);
    EXPECT_FALSE(arrow) << "gone five seconds after launch, as ever";
}

TEST_P(ArrowFlight, AnArrowComingInFromBeyondThePlaySpaceStillHits) {
    Spider* spider = match.AddSpider(kSide, DefendersMatch::OnFace(kSide, 0.0f));
    spider->health = 10.0f;
    const glm::vec3 at = spider->node().position();
    NodeHandle arrow =
        LaunchFrom(MakeArrowTemplate(), at + glm::vec3(80.0f, 0.0f, 0.0f), at, 200.0f, 2.0f);
    Fly(0.6f);
    EXPECT_FLOAT_EQ(spider->health, 8.0f);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->parent(), spider->nodeHandle());
}

TEST_P(ArrowFlight, AnArrowInADeadSpiderSticksWithoutDamageOrGold) {
    Spider* spider = match.AddSpider(kSide, DefendersMatch::OnFace(kSide, 0.0f));
    spider->isAlive = false;  // dead in the frame the arrow arrives: its shapes still there
    const float health = spider->health;
    NodeHandle arrow = Launch(MakeArrowTemplate(), spider->node().position(), 200.0f, 5.0f);
    Fly(0.5f);
    EXPECT_FLOAT_EQ(spider->health, health);
    EXPECT_EQ(match.Gold(), 0);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->parent(), spider->nodeHandle());
    EXPECT_FALSE(arrow->GetComponent<Arrow>());
}

TEST_P(ArrowFlight, ABoltHurtsASpiderByItsDamage) {
    Spider* spider = match.AddSpider(kSide, DefendersMatch::OnFace(kSide, 0.0f));
    spider->health = 10.0f;
    const glm::vec3 target = spider->node().position();
    const glm::vec3 from = target + kWorldUp * 10.0f;
    NodeHandle bolt = match.scene.Instantiate(MakeCrossbowBoltTemplate(), from,
                                              LookRotation(-kWorldUp, kForward));
    bolt->GetComponent<RigidBody>()->SetVelocity(-kWorldUp * 20.0f);
    Fly(1.0f);
    EXPECT_FLOAT_EQ(spider->health, 10.0f - tuning::kBoltDamage);
    EXPECT_EQ(bolt->parent(), spider->nodeHandle());
}

INSTANTIATE_TEST_SUITE_P(Frames, ArrowFlight, ::testing::Values(1.0f / 60.0f, 1.0f / 30.0f),
                         [](const auto& p) {
                             return std::to_string(static_cast<int>(1.0f / p.param + 0.5f)) + "fps";
                         });

// ---- Whole defenders ----

TEST(DefendersAtWork, TheZonesBowmanKillsTheMarkedSpiderAndGoldIsPaid) {
    DefendersMatch match;
    Spider* spider = match.AddSpider(kSide, DefendersMatch::OnFace(kSide, 5.0f, 1.5f));
    match.Mark(spider);
    match.Run(3.0f);
    EXPECT_FALSE(spider->isAlive);
    EXPECT_EQ(match.Gold(), 3);  // a normal spider's starting health
    EXPECT_TRUE(match.controller->targets[kSide].empty());
    // The arrows that killed it stuck in it: three arrows of damage 1.
    int stuck = 0;
    for (int i = 0; i < spider->node().childCount(); ++i) {
        stuck += spider->node().child(i)->name == "Arrow";
    }
    EXPECT_EQ(stuck, 3);
}

TEST(DefendersAtWork, ACrossbowShootsASpiderClimbingItsLine) {
    DefendersMatch match;
    PlaceCrossbows(match.scene, match.spidersContainer);
    Spider* spider = match.AddSpider(kSide, DefendersMatch::OnFace(kSide, -8.0f));
    spider->health = 100.0f;
    match.Run(6.0f);
    EXPECT_LT(spider->health, 100.0f);
}

}  // namespace
}  // namespace hk::siege
