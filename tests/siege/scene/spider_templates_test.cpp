// The four spider templates and the blood splash: what the rules and the other systems expect of
// them (names, parts, child layout, shapes, animations) and that their sizes fit the tower.

#include "siege/scene/spider_templates.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <ostream>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/physics/particle_emitter.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "platform/ui/animator.h"
#include "siege/art/siege_art.h"
#include "siege/scene/tuning.h"
#include "siege/spiders/spider.h"

namespace hk::siege {
namespace {

namespace st = tuning;

// One row for each spider kind: the value handed to MakeSpiderTemplate, the mesh its model must
// show, and the tuning that the spawned spider's speed, health and size are held to.
struct KindCase {
    SpiderKind kind;
    const char* mesh;
    st::SpiderKindTuning tuning;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.mesh;
}

// Each test below runs once for each row of the Kinds list, so a new kind is covered only when it
// gets a row there.
class SpiderTemplate : public ::testing::TestWithParam<KindCase> {};

TEST_P(SpiderTemplate, CarriesWhatTheRulesExpect) {
    const KindCase& c = GetParam();
    Scene scene;
    NodeHandle node =
        scene.Instantiate(MakeSpiderTemplate(c.kind), glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    // Only parts of the name are checked, so a prefix such as the one in "FastSpider" passes,
    // while a name containing "Arrow" fails.
    EXPECT_NE(node->name.find("Spider"), std::string::npos) << node->name;
    EXPECT_EQ(node->name.find("Arrow"), std::string::npos);
    EXPECT_EQ(node->layer(), LayerIndex("Spiders"));

    Spider* spider = node->GetComponent<Spider>();
    ASSERT_NE(spider, nullptr);
    EXPECT_FLOAT_EQ(spider->speed, c.tuning.speed);
    EXPECT_FLOAT_EQ(spider->health, c.tuning.health);
    EXPECT_TRUE(spider->canAttack);
    EXPECT_TRUE(spider->bloodSplashTemplate);

    RigidBody* body = node->GetComponent<RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic);  // the manager places it; it must not fight that
    EXPECT_FALSE(body->useGravity);
    EXPECT_NE(node->GetComponent<CapsuleCollider>(), nullptr);
    // Stops the test here when the sphere is missing, since the next line reads through the
    // pointer.
    ASSERT_NE(node->GetComponent<SphereCollider>(), nullptr);
    EXPECT_FLOAT_EQ(node->GetComponent<SphereCollider>()->radius, 7.0f);

    Animator* animator = node->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    // The animator is driven by parameter name, so a renamed parameter has to fail here and not
    // show up as a spider that never attacks or dies.
    for (const char* p : {"walkingSpeed", "isDead", "AttackType", "Attack"}) {
        EXPECT_TRUE(animator->HasParameter(p)) << p;
    }

    EXPECT_NE(node->GetComponent<AudioSource>(), nullptr);  // the arrow hit
    // Children are reached by index from here on: 0 is the model, 1 holds the aim parent and 2
    // carries the death sound. A child inserted before these shifts them all, so append new ones.
    ASSERT_GE(node->childCount(), 3);
    Node* model = node->child(0).get();
    ASSERT_NE(model->GetComponent<Renderable>(), nullptr);
    EXPECT_EQ(model->GetComponent<Renderable>()->mesh, c.mesh);
    UseSiegeArt();
    EXPECT_TRUE(IsKnownMesh(c.mesh));
    Node* aimParent = node->child(1)->child(0).get();
    ASSERT_NE(aimParent, nullptr);
    EXPECT_TRUE(aimParent->child(0));  // where bowmen aim and the crosshair sits
    EXPECT_NE(node->child(2)->GetComponent<AudioSource>(), nullptr);  // the death
}

TEST_P(SpiderTemplate, FitsOnAFaceOfTheTower) {
    // The faces stand 8 from the axis, so each is 8 * 2 / sqrt(3) = 9.2 wide; the boss climbs the
    // middle line, the others up to 2.35 to either side of it.
    const float scale = GetParam().tuning.scale;
    // The legs reach 9 model units to either side. With the limit of 9.2 / 1.5 = 6.13, a scale of
    // 0.3 passes (5.4 wide) and 0.35 fails (6.3 wide).
    const float legSpan = 2.0f * 9.0f * scale;
    EXPECT_LE(legSpan, 9.2f / 1.5f) << "a spider should leave room on its face";
    // Sets the lower end: 5 * scale must reach 0.5, so no kind may be scaled below 0.1. Together
    // the two checks keep the scale between 0.1 and about 0.34.
    EXPECT_GE(5.0f * scale, 0.5f) << "the sphere on the wall is the target a finger taps";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpiderTemplate,
    ::testing::Values(KindCase{SpiderKind::Normal, "spider_normal", st::kNormalSpider},
                      KindCase{SpiderKind::Fast, "spider_fast", st::kFastSpider},
                      KindCase{SpiderKind::Big, "spider_big", st::kBigSpider},
                      KindCase{SpiderKind::Boss, "spider_boss", st::kBossSpider}));

// The comparisons are strict, so two neighbouring kinds tuned to the same speed or health fail.
// Faster kinds must also be the frailer ones, from Fast through Normal and Big to Boss.
TEST(SpiderTemplates, KindsDifferAsTheirNamesSay) {
    EXPECT_GT(st::kFastSpider.speed, st::kNormalSpider.speed);
    EXPECT_GT(st::kNormalSpider.speed, st::kBigSpider.speed);
    EXPECT_GT(st::kBigSpider.speed, st::kBossSpider.speed);
    EXPECT_LT(st::kFastSpider.health, st::kNormalSpider.health);
    EXPECT_LT(st::kNormalSpider.health, st::kBigSpider.health);
    EXPECT_LT(st::kBigSpider.health, st::kBossSpider.health);
    // Only the two ends are compared; the scales of Normal and Big are not ordered by this test.
    EXPECT_LT(st::kFastSpider.scale, st::kBossSpider.scale);
}

// Compares the template references themselves. Because a kind's template is shared, changing it
// instead of an instance would be seen by the next caller asking for that kind.
TEST(SpiderTemplates, OneTemplatePerKindShared) {
    EXPECT_EQ(MakeSpiderTemplate(SpiderKind::Big), MakeSpiderTemplate(SpiderKind::Big));
    EXPECT_NE(MakeSpiderTemplate(SpiderKind::Big), MakeSpiderTemplate(SpiderKind::Boss));
}

// ---- Animations ----

struct Animated : ::testing::Test {
    Scene scene;
    NodeHandle node;
    Animator* animator = nullptr;
    // Runs one short frame after the spider is made, so each test starts with the set-up calls
    // done and the animator already in a state.
    void SetUp() override {
        node = scene.Instantiate(MakeSpiderTemplate(SpiderKind::Normal), glm::vec3(0.0f),
                                 glm::quat(1, 0, 0, 0));
        animator = node->GetComponent<Animator>();
        scene.Frame(0.02f);
    }
};

TEST_F(Animated, WalksUntilToldOtherwise) {
    EXPECT_TRUE(animator->IsInState("Walk"));
}

// Counts the animation events that reach the spider's node.
class BlowCounter : public Component {
public:
    HK_COMPONENT(BlowCounter)
    BlowCounter() {
        // The name has to match the event the attack clips send. The counter sits on the spider's
        // own node, so it counts only what arrives there.
        Bind("InflictDamage", [this] { ++blows; });
    }
    int blows = 0;
};

TEST_F(Animated, EachAttackClipLandsOneBlowThenWalksOn) {
    auto* counter = node->AddComponent<BlowCounter>();
    Spider* spider = node->GetComponent<Spider>();
    for (int type : {1, 2}) {
        // The counter and the speed are set afresh for each clip, so the second round doesn't
        // inherit anything from the first.
        counter->blows = 0;
        spider->speed = 3.0f;
        spider->Attack(NodeHandle(), 0, nullptr);
        // Written after Attack and before the next frame, so this is the type the animator reads
        // when it picks its state.
        animator->SetInteger("AttackType", type);  // the clip under test
        scene.Frame(0.02f);
        EXPECT_TRUE(animator->IsInState("Attack" + std::to_string(type)));
        // With the frame above this makes 2.02 seconds, which has to cover the whole clip and the
        // return to Walk. A clip that looped or sent its event twice would give more than one
        // blow.
        for (int i = 0; i < 100; ++i) scene.Frame(0.02f);
        EXPECT_EQ(counter->blows, 1) << "attack " << type;
        EXPECT_FLOAT_EQ(spider->speed, 3.0f);  // the blow let it walk on
        EXPECT_TRUE(animator->IsInState("Walk"));
    }
}

TEST_F(Animated, DeathWinsOverEverything) {
    node->GetComponent<Spider>()->Attack(NodeHandle(), 0, nullptr);
    // The attack is still waiting for its first frame when the death flag goes up, so both compete
    // in the same frame and Death must be chosen.
    animator->SetBool("isDead", true);
    scene.Frame(0.02f);
    EXPECT_TRUE(animator->IsInState("Death"));
    // One long step of 3 seconds: the state must hold after its clip has run out and must not fall
    // back to Walk or to the pending attack.
    scene.Frame(3.0f);
    EXPECT_TRUE(animator->IsInState("Death"));
}

// The spider notes its aim chain's reach at set-up (the edge arrows bound its aim point by it):
// walking, both attacks and death must leave the chain as the template placed it.
TEST_F(Animated, TheAimChainStaysWhereTheTemplatePlacedIt) {
    Spider* spider = node->GetComponent<Spider>();
    const Node* aim = SpiderAimNode(*node);
    ASSERT_NE(aim, nullptr);
    EXPECT_GT(spider->aimChainReach, 0.0f);
    // Compared exactly: the stored reach must be what the function gives for the chain now, not a
    // rounded copy.
    EXPECT_EQ(spider->aimChainReach, SpiderAimChainReach(*node));
    std::vector<const Node*> chain;
    std::vector<glm::mat4> placed;
    // Climbs from the aim node up to the spider's node, which is left out because its own
    // placement changes as the spider moves. The loop relies on the aim node lying below that
    // node.
    for (const Node* n = aim; n != node.get(); n = n->parent().get()) {
        chain.push_back(n);
        placed.push_back(glm::translate(glm::mat4(1.0f), n->localPosition()) *
                         glm::mat4_cast(n->localRotation()) *
                         glm::scale(glm::mat4(1.0f), n->localScale()));
    }
    // Rebuilds each link's local matrix and compares it without tolerance, so a clip that moves a
    // link by the smallest amount fails. The links are checked one by one, since two opposite
    // changes could leave the reach the same.
    auto expectPlaced = [&](const char* when) {
        for (size_t i = 0; i < chain.size(); ++i) {
            const glm::mat4 now = glm::translate(glm::mat4(1.0f), chain[i]->localPosition()) *
                                  glm::mat4_cast(chain[i]->localRotation()) *
                                  glm::scale(glm::mat4(1.0f), chain[i]->localScale());
            EXPECT_EQ(now, placed[i]) << chain[i]->name << " " << when;
        }
        EXPECT_EQ(SpiderAimChainReach(*node), spider->aimChainReach) << when;
    };
    for (int i = 0; i < 60; ++i) scene.Frame(0.02f);
    expectPlaced("walking");
    for (int type : {1, 2}) {
        spider->Attack(NodeHandle(), 0, nullptr);
        animator->SetInteger("AttackType", type);
        // Two seconds let the attack finish before the check and before the next one begins.
        for (int i = 0; i < 100; ++i) scene.Frame(0.02f);
        expectPlaced(type == 1 ? "after attack 1" : "after attack 2");
    }
    // Death comes last because the spider doesn't leave that state, so nothing could be tested
    // after it on the same node.
    animator->SetBool("isDead", true);
    for (int i = 0; i < 100; ++i) scene.Frame(0.02f);
    expectPlaced("dead");
}

// ---- Blood ----

TEST(BloodSplash, SpraysThenRemovesItself) {
    Scene scene;
    NodeHandle splash =
        scene.Instantiate(MakeBloodSplashTemplate(), glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
    ParticleEmitter* drops = splash->GetComponent<ParticleEmitter>();
    ASSERT_NE(drops, nullptr);
    EXPECT_EQ(drops->stopAction, StopAction::Destroy);
    EXPECT_FALSE(drops->looping);
    // Particles must be out within two short frames, 0.04 seconds after the splash is made.
    scene.Frame(0.02f);
    scene.Frame(0.02f);
    EXPECT_GT(drops->particleCount(), 0);
    // The handle turns false once the node is gone, which ends the loop early; otherwise it gives
    // up after 2 seconds. The emitter pointer must not be used from here on.
    for (int i = 0; i < 100 && splash; ++i) scene.Frame(0.02f);
    EXPECT_FALSE(splash);
}

}  // namespace
}  // namespace hk::siege
