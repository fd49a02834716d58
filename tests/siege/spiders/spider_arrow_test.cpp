// Arrows in spiders: an arrow sticks where it hit and a live spider takes its damage once; a dead
// one takes nothing.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fields_of.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "siege/defenders/arrow.h"
#include "siege/spiders/siege_match_fixture.h"

namespace hk::siege {
namespace {

// Fires arrows at spiders in a real match and checks where the arrow ends up, how often it hurts
// and what it pays. One group hands the spider a contact report directly, so blood, sound, gold
// and health can be compared just before and after that call. The others launch a fast body and
// let physics find the hit, with overlapping spiders and with short and long frames. An arrow's
// components go only at the frame's end, so the single hit must hold until then.
int Splashes(Scene& scene) {
    int count = 0;
    scene.ForEachNode([&](Node& n) { count += n.name == "BloodSplash" && !n.destroyPending(); });
    return count;
}

// An arrow as the bowmen launch it: a fast dynamic body with a small shape, a trail, its damage.
Arrow* MakeArrow(SiegeMatch& match, glm::vec3 at, float damage) {
    // The name matters: a spider ignores contacts whose node lacks "Arrow", with that capital, in
    // its name.
    NodeHandle node = match.scene.CreateNode("Arrow(Clone)");
    node->SetLocalPosition(at);
    auto* body = node->AddComponent<RigidBody>();
    body->useGravity = false;
    node->AddComponent<CapsuleCollider>(0.05f, 0.8f, 2);
    auto* arrow = node->AddComponent<Arrow>();
    arrow->tr = node->AddComponent<Trail>();
    arrow->damage = damage;
    return arrow;
}

// Splashes and gold are changes caused by the contact alone, while the health is the final value.
struct HitCase {
    const char* name;
    bool alive;
    float health;
    float damage;
    float healthAfter;
    int splashes;  // at the contact point, and at the centre of a live spider
    bool sound;
    int gold;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}

class ArrowHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(ArrowHit, StickOnceAndHurtOnlyTheLiving) {
    const HitCase& c = GetParam();
    SiegeMatch match;
    Spider* spider = match.AddSpider({0, -10, 8}, {{0, 0, 8}, {0, 0, 0}});
    spider->speed = 0.0f;
    spider->health = c.health;
    // Dying comes before the counts below are taken, so the death's own gold and blood stay out of
    // the differences.
    if (!c.alive) spider->SpiderDeath();
    // Set up away from the spider, so that only the report below touches it.
    Arrow* arrow = MakeArrow(match, {0.1f, -9.8f, 20.0f}, c.damage);
    match.scene.Frame(kStepFrame);
    NodeHandle arrowNode = arrow->nodeHandle();
    const glm::vec3 stuckAt = arrowNode->position();
    const int splashes = Splashes(match.scene);
    const int gold = FieldsOf(*match.controller)["gold"].get<int>();

    AudioSource* hitSound = spider->node().GetComponent<AudioSource>();
    // Below the 0.5 to 1 range a hit draws from, so an untouched volume can be told from a redrawn
    // one.
    hitSound->SetVolume(0.1f);

    ContactReport contact;
    contact.other = arrowNode;
    contact.points.push_back({glm::vec3(0.1f, -9.8f, 8.2f)});
    spider->OnContactBegan(contact);

    EXPECT_FLOAT_EQ(spider->health, c.healthAfter);
    EXPECT_EQ(Splashes(match.scene) - splashes, c.splashes);
    EXPECT_EQ(hitSound->isPlaying(), c.sound);
    if (c.sound) {  // at a volume drawn from 0.5 to 1
        EXPECT_GE(hitSound->volume(), 0.5f);
        EXPECT_LE(hitSound->volume(), 1.0f);
    } else {
        EXPECT_FLOAT_EQ(hitSound->volume(), 0.1f);
    }
    EXPECT_EQ(FieldsOf(*match.controller)["gold"].get<int>() - gold, c.gold);
    EXPECT_EQ(arrowNode->parent(), spider->nodeHandle());
    // Changing parent must keep the world position: the arrow stays at z = 20, although the
    // reported point is at z = 8.2.
    EXPECT_NEAR(glm::length(arrowNode->position() - stuckAt), 0.0f, 1e-4f);
    EXPECT_FALSE(arrowNode->GetComponent<Trail>()->emitting);

    // The components are gone after this frame, so the test goes on through the node handle and
    // not the arrow pointer.
    match.scene.Frame(kStepFrame);
    EXPECT_EQ(arrowNode->GetComponent<Arrow>(), nullptr);
    EXPECT_EQ(arrowNode->GetComponent<RigidBody>(), nullptr);
    EXPECT_EQ(arrowNode->GetComponent<Collider>(), nullptr);
}

// The killing case pays 3 although the health was set to 2, because the worth is fixed by the
// starting health at set-up. The dead case ends at 0, not 3, since death itself clears the health.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrowHit,
    ::testing::Values(HitCase{"LiveSpiderTakesTheDamage", true, 3.0f, 1.25f, 1.75f, 2, true, 0},
                      HitCase{"DamageEqualToTheRestKills", true, 2.0f, 2.0f, 0.0f, 2, true, 3},
                      HitCase{"DeadSpiderOnlyGetsStuck", false, 3.0f, 5.0f, 0.0f, 1, false, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(StackedSpiders, OneArrowHurtsOnlyOneOfThem) {
    SiegeMatch match;
    Spider* first = match.AddSpider({0, -10, 8}, {{0, 30, 8}, {0, 0, 0}});
    Spider* second = match.AddSpider({0, -10, 8}, {{0, 30, 8}, {0, 0, 0}});
    for (Spider* spider : {first, second}) {
        spider->speed = 0.0f;
        spider->health = 3.0f;
    }
    Arrow* arrow = MakeArrow(match, {0, -10, 20}, 1.0f);
    NodeHandle arrowNode = arrow->nodeHandle();
    arrowNode->SetRotation(LookRotation(glm::vec3(0, 0, -1)));
    arrowNode->GetComponent<RigidBody>()->SetVelocity(glm::vec3(0, 0, -200));
    match.Run(0.2f);
    // Either spider may be the one hit, so the sum is checked: 3 + 3 - 1 = 5.
    EXPECT_FLOAT_EQ(first->health + second->health, 5.0f);
    ASSERT_TRUE(arrowNode);
    const bool inOne =
        arrowNode->parent() == first->nodeHandle() || arrowNode->parent() == second->nodeHandle();
    EXPECT_TRUE(inOne);
}

class FlyingArrow : public ::testing::TestWithParam<float> {};  // the frame's length

TEST_P(FlyingArrow, HurtsOnceThenTravelsWithTheSpider) {
    const float frame = GetParam();
    SiegeMatch match;
    Spider* spider = match.AddSpider({0, -10, 8}, {{0, 30, 8}, {0, 0, 0}});
    spider->speed = 0.0f;
    spider->health = 3.0f;
    Arrow* arrow = MakeArrow(match, {0, -10, 20}, 1.0f);
    NodeHandle arrowNode = arrow->nodeHandle();
    arrowNode->SetRotation(LookRotation(glm::vec3(0, 0, -1)));
    arrow->node().GetComponent<RigidBody>()->SetVelocity(glm::vec3(0, 0, -200));
    // At 200 units per second the 12 units take about 0.06 s. With 0.1 s frames the hit therefore
    // falls inside the first frame, with physics steps still to come, each worth 4 units of
    // flight.
    match.Run(0.2f, frame);
    EXPECT_FLOAT_EQ(spider->health, 2.0f);
    ASSERT_TRUE(arrowNode);
    EXPECT_EQ(arrowNode->parent(), spider->nodeHandle());
    // Stuck in the body, even when more steps followed the hit within the frame.
    EXPECT_LT(glm::length(arrowNode->position() - spider->node().position()), 2.0f);

    spider->speed = 5.0f;
    const glm::vec3 offset = arrowNode->position() - spider->node().position();
    match.Run(0.5f, frame);
    // Only the distance is compared, because the spider may turn as it climbs and swing the arrow
    // round with it.
    EXPECT_NEAR(glm::length(arrowNode->position() - spider->node().position()), glm::length(offset),
                1e-3f);
    EXPECT_FLOAT_EQ(spider->health, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Frames, FlyingArrow, ::testing::Values(0.02f, 0.1f));

}  // namespace
}  // namespace hk::siege
