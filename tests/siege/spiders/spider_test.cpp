// A spider's hits, death and attack, on copies of the real spider template.

#include "siege/spiders/spider.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "fields_of.h"
#include "platform/audio/audio.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/animator.h"
#include "siege/match/tower_side.h"
#include "siege/scene/spider_templates.h"
#include "siege/scene/tuning.h"
#include "siege/spiders/siege_match_fixture.h"

namespace hk::siege {
namespace {

// ---- Fixture ----

int CountNodes(Scene& scene, const std::string& name) {
    int count = 0;
    scene.ForEachNode([&](Node& n) { count += n.name == name && !n.destroyPending(); });
    return count;
}

// One spider copied from the normal template onto a face, set up by one frame.
struct SpiderOnWall : ::testing::Test {
    Scene scene{7};
    NodeHandle spiderNode;
    Spider* spider = nullptr;

    void SetUp() override {
        spiderNode = scene.Instantiate(MakeSpiderTemplate(SpiderKind::Normal),
                                       glm::vec3(8.0f, 0.0f, 0.0f), glm::quat(1, 0, 0, 0));
        spider = spiderNode->GetComponent<Spider>();
        scene.Frame(0.02f);
    }
    int Splashes() { return CountNodes(scene, "BloodSplash"); }
};

// ---- Set-up ----

TEST_F(SpiderOnWall, SetUpFindsItsPartsAndArmsTheSpider) {
    EXPECT_TRUE(spider->isAlive);
    EXPECT_TRUE(spider->rb);
    EXPECT_TRUE(spider->sphereCollider);
    EXPECT_FALSE(spider->hasReachedPrincess);
    EXPECT_EQ(spider->targetWayPointIndex, 0);
    const nlohmann::json f = FieldsOf(*spider);
    EXPECT_FLOAT_EQ(f["maxHealth"].get<float>(), spider->health);
    EXPECT_FALSE(f["animator"].is_null());
    EXPECT_FALSE(f["audioSource"].is_null());
    EXPECT_FALSE(f["deathAudioSource"].is_null());
}

// ---- Damage ----

struct DamageCase {
    const char* name;
    float health;
    float damage;
    bool emitBlood;
    float healthAfter;
    bool aliveAfter;
    int splashes;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class SpiderDamage : public SpiderOnWall, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SpiderDamage, TakesDamageAndDiesAtZero) {
    const DamageCase& c = GetParam();
    spider->health = c.health;
    spider->ReceiveDamage(c.damage, c.emitBlood);
    EXPECT_FLOAT_EQ(spider->health, c.healthAfter);
    EXPECT_EQ(spider->isAlive, c.aliveAfter);
    EXPECT_EQ(Splashes(), c.splashes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpiderDamage,
    ::testing::Values(DamageCase{"PartialWithBlood", 3.0f, 1.0f, true, 2.0f, true, 1},
                      DamageCase{"PartialQuiet", 3.0f, 0.5f, false, 2.5f, true, 0},
                      DamageCase{"ExactlyTheRestKills", 2.0f, 2.0f, true, 0.0f, false, 1},
                      DamageCase{"OverkillLeavesZero", 1.0f, 3.5f, false, 0.0f, false, 0},
                      DamageCase{"NoHealthNothingAtAll", 0.0f, 1.0f, true, 0.0f, true, 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SpiderOnWall, DeadSpiderIgnoresDamageOilAndSpears) {
    spider->SpiderDeath();
    const int splashes = Splashes();
    spider->ReceiveDamage(5.0f, true);
    spider->KilledBySpear();
    NodeHandle oil = scene.CreateNode("BoilingOil(Clone)");
    spider->OnParticleHit(oil);
    EXPECT_FLOAT_EQ(spider->health, 0.0f);
    EXPECT_EQ(Splashes(), splashes);
}

// ---- Oil and spears ----

struct OilCase {
    const char* emitterName;
    float healthAfter;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const OilCase& c, std::ostream* os) {
    *os << c.emitterName;
}

class SpiderOil : public SpiderOnWall, public ::testing::WithParamInterface<OilCase> {};

TEST_P(SpiderOil, OnlyBoilingOilBurns) {
    spider->health = 3.0f;
    spider->OnParticleHit(scene.CreateNode(GetParam().emitterName));
    EXPECT_FLOAT_EQ(spider->health, GetParam().healthAfter);
    EXPECT_EQ(Splashes(), 0);  // oil draws no blood
}

INSTANTIATE_TEST_SUITE_P(Cases, SpiderOil,
                         ::testing::Values(OilCase{"BoilingOil", 2.5f},
                                           OilCase{"BoilingOil(Clone)", 2.5f},
                                           OilCase{"boilingoil", 3.0f},
                                           OilCase{"SplashOfWater", 3.0f}));

TEST_F(SpiderOnWall, SpearKillsAtOnceWhateverTheHealth) {
    spider->health = 100.0f;
    spider->KilledBySpear();
    EXPECT_FALSE(spider->isAlive);
    EXPECT_FLOAT_EQ(spider->health, 0.0f);
    EXPECT_EQ(Splashes(), 1);
}

// ---- Death ----

TEST_F(SpiderOnWall, DeathDropsTheShapesAndFreesTheBody) {
    spider->SpiderDeath();
    Animator* animator = spiderNode->GetComponent<Animator>();
    EXPECT_TRUE(animator->GetBool("isDead"));
    RigidBody* body = spider->rb.get();
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->useGravity);
    EXPECT_EQ(body->velocity(), glm::vec3(0.0f));
    // The shapes go at the end of the frame.
    EXPECT_NE(spiderNode->GetComponent<CapsuleCollider>(), nullptr);
    scene.Frame(0.02f);
    EXPECT_EQ(spiderNode->GetComponent<CapsuleCollider>(), nullptr);
    EXPECT_EQ(spiderNode->GetComponent<SphereCollider>(), nullptr);
    EXPECT_FALSE(spider->sphereCollider);
}

TEST_F(SpiderOnWall, DeadSpiderEntersTheDeathAnimation) {
    spider->SpiderDeath();
    scene.Frame(0.02f);
    EXPECT_TRUE(spiderNode->GetComponent<Animator>()->IsInState("Death"));
}

TEST(SpiderDeathSound, PlaysForAboutHalfTheDeathsAtALowPitch) {
    Scene scene{11};
    const TemplateRef kind = MakeSpiderTemplate(SpiderKind::Normal);
    constexpr int kDeaths = 400;
    int played = 0;
    for (int i = 0; i < kDeaths; ++i) {
        NodeHandle node =
            scene.Instantiate(kind, glm::vec3(8.0f, 0.0f, 0.0f), glm::quat(1, 0, 0, 0));
        scene.Frame(0.02f);
        AudioSource* death = node->child(2)->GetComponent<AudioSource>();
        const float volumeBefore = death->volume();
        const float pitchBefore = death->pitch();
        node->GetComponent<Spider>()->SpiderDeath();
        if (death->isPlaying()) {
            ++played;
            EXPECT_GE(death->volume(), 0.5f);
            EXPECT_LE(death->volume(), 1.0f);
            EXPECT_GE(death->pitch(), 0.4f);
            EXPECT_LE(death->pitch(), 0.6f);
        } else {
            // A silent death leaves the sound as it was.
            EXPECT_EQ(death->volume(), volumeBefore);
            EXPECT_EQ(death->pitch(), pitchBefore);
        }
        scene.Destroy(node);
    }
    // One chance in two each: 400 deaths fall well within 160 to 240 plays.
    EXPECT_GT(played, 160);
    EXPECT_LT(played, 240);
}

// ---- Contacts ----

TEST_F(SpiderOnWall, ContactWithoutArrowInTheNameDoesNothing) {
    spider->health = 3.0f;
    for (const char* name : {"Tower", "FastSpider", "SpearTrap", "arrow"}) {
        ContactReport contact;
        contact.other = scene.CreateNode(name);
        contact.points.push_back({glm::vec3(8.0f, 0.5f, 0.0f)});
        spider->OnContactBegan(contact);
    }
    EXPECT_FLOAT_EQ(spider->health, 3.0f);
    EXPECT_EQ(Splashes(), 0);
}

// ---- Attack ----

TEST_F(SpiderOnWall, AttackHoldsTheSpiderUntilTheBlowLands) {
    spider->speed = 2.5f;
    spider->Attack(scene.CreateNode("Bowman"), 0, nullptr);
    EXPECT_FLOAT_EQ(spider->speed, 0.0f);
    EXPECT_FALSE(spider->canAttack);
    Animator* animator = spiderNode->GetComponent<Animator>();
    const int type = animator->GetInteger("AttackType");
    EXPECT_TRUE(type == 1 || type == 2) << type;
    EXPECT_TRUE(animator->GetTrigger("Attack"));

    // The attack clip raises InflictDamage part-way, which lets the spider walk on.
    for (int i = 0; i < 100 && spider->speed == 0.0f; ++i) scene.Frame(0.02f);
    EXPECT_FLOAT_EQ(spider->speed, 2.5f);
    EXPECT_FALSE(spider->canAttack);  // the cool-down is the manager's
}

TEST_F(SpiderOnWall, AttackTypeIsOnlyEverOneOrTwo) {
    bool seen[3] = {};
    for (int i = 0; i < 200; ++i) {
        spider->Attack(NodeHandle(), 0, nullptr);
        const int type = spiderNode->GetComponent<Animator>()->GetInteger("AttackType");
        ASSERT_TRUE(type == 1 || type == 2) << type;
        seen[type] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2]);
}

// ---- Gold and marks, in a real match ----

struct GoldCase {
    float startingHealth;
    int gold;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const GoldCase& c, std::ostream* os) {
    *os << "health " << c.startingHealth << " pays " << c.gold;
}

class SpiderGold : public ::testing::TestWithParam<GoldCase> {};

TEST_P(SpiderGold, DeathPaysTheStartingHealthRoundedHalvesToEven) {
    SiegeMatch match;
    NodeHandle node =
        match.scene.Instantiate(MakeSpiderTemplate(SpiderKind::Big), glm::vec3(0, -10, 8),
                                glm::quat(1, 0, 0, 0), match.spidersContainer->child(2));
    Spider* spider = node->GetComponent<Spider>();
    spider->health = GetParam().startingHealth;
    spider->gameController = match.controller;
    spider->side = 2;
    match.scene.Frame(kStepFrame);  // set-up: the starting health is what it is worth
    const int goldBefore = FieldsOf(*match.controller)["gold"].get<int>();

    spider->ReceiveDamage(1.0f, true);  // the remaining health does not matter
    spider->ReceiveDamage(100.0f, true);
    spider->KilledBySpear();  // already dead: pays nothing more
    EXPECT_EQ(FieldsOf(*match.controller)["gold"].get<int>() - goldBefore, GetParam().gold);
}

INSTANTIATE_TEST_SUITE_P(Healths, SpiderGold,
                         ::testing::Values(GoldCase{2.5f, 2}, GoldCase{3.5f, 4}, GoldCase{3.0f, 3},
                                           GoldCase{2.4f, 2}, GoldCase{2.6f, 3},
                                           GoldCase{25.0f, 25}));

TEST(SpiderMarks, DeathTakesTheSpiderOffItsSidesTargetsOnly) {
    SiegeMatch match;
    Spider* marked = match.MakeSpider({0, -10, 8}, {{0, 0, 8}, {0, 0, 0}}, 0, 4);
    Spider* other = match.MakeSpider({0, -12, 8}, {{0, 0, 8}, {0, 0, 0}}, 0, 4);
    std::vector<NodeHandle>& targets = match.controller->targets[4];
    targets = {other->nodeHandle(), marked->nodeHandle()};
    marked->SpiderDeath();
    EXPECT_EQ(targets, std::vector<NodeHandle>{other->nodeHandle()});
}

}  // namespace
}  // namespace hk::siege

namespace hk::siege {
namespace {

// ---- Falling, with the physics world stepping ----

TEST(SpiderFall, DeathTipsItOffTheWallAndItFallsUnderGravity) {
    SiegeMatch match;
    // Side 1's face looks along +z: the spider's back points out of the wall.
    const glm::vec3 d = SideDirection(1);
    Spider* spider =
        match.AddSpider(8.0f * d, {8.0f * d + 24.5f * kWorldUp, glm::vec3(0.0f)}, 0, 1);
    spider->node().SetRotation(LookRotation(kWorldUp, d));
    match.scene.Frame(kStepFrame);  // the body takes the new pose
    spider->SpiderDeath();
    match.scene.Frame(kStepFrame);  // one step under the push of 50 along its up
    const glm::vec3 v = spider->rb->velocity();
    // A push of 50 for one 0.02 s step on a body of mass 1 leaves 1 unit per second outwards.
    EXPECT_NEAR(glm::dot(v, d), 50.0f * kStepFrame / tuning::kSpiderMass, 0.05f);
    EXPECT_LT(v.y, 0.0f);
    const float heightAfterDeath = spider->node().position().y;
    match.Run(1.0f);
    EXPECT_LT(spider->node().position().y, heightAfterDeath - 3.0f);
}

TEST(SpiderFall, KilledNearTheGroundItFallsOutOfTheWorldAndIsCleared) {
    SiegeMatch match;
    Spider* spider = match.AddSpider({0, -40, 30}, {{0, -60, 20}, {0, 0, 0}});
    NodeHandle node = spider->nodeHandle();
    spider->SpiderDeath();
    match.Run(3.0f);  // about 1 s to fall 5 units, then the 1 s delay
    EXPECT_FALSE(node);
    match.scene.Frame(kStepFrame);
    EXPECT_FALSE(match.Listed(spider));
}

}  // namespace
}  // namespace hk::siege
