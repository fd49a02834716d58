// The tower: its six platforms on the side geometry, and the princess's panic, hiding and reset.

#include "siege/match/princess_tower.h"

#include <gtest/gtest.h>

#include "fields_of.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/animator.h"
#include "siege/match/princess_movement.h"
#include "siege/match/tower_side.h"
#include "test_steps.h"

namespace hk::siege {
namespace {

// The graph has one looping state and no transitions. It exists so that the Bool "Panicked" is
// there for the tower to set and the tests to read back; no change of pose can be seen with it.
AnimatorGraphRef PrincessGraph() {
    AnimatorGraph g;
    AnimatorParameter panicked;
    panicked.name = "Panicked";
    panicked.type = ParameterType::Bool;
    g.parameters.push_back(panicked);
    AnimatorState walk;
    walk.name = walk.clip.name = "Walk";
    walk.clip.loop = true;
    g.states.push_back(walk);
    return MakeAnimatorGraph(std::move(g));
}

class PrincessTowerTest : public ::testing::Test {
protected:
    // Each test calls this first, because the pointers below stay null until then. Creation order
    // matters: UpgradeZones is the second child, and the tests reach it as child(1). PrincessTower
    // goes on last, when the princess and her components already exist, and it gets its zone
    // template before the frame that runs set-up. A null template is allowed.
    void Build(TemplateRef zoneTemplate) {
        NodeHandle towerNode = scene.CreateNode("Tower");
        scene.CreateNode("StoneTower", towerNode);
        scene.CreateNode("UpgradeZones", towerNode);
        princess = scene.CreateNode("Princess", towerNode);
        princess->SetLocalPosition(glm::vec3(0.0f, 27.5f, 0.0f));
        movement = princess->AddComponent<PrincessMovement>();
        movement->bloodTemplate = MakeTemplate("Blood", [](Node&) {});
        animator = princess->AddComponent<Animator>(PrincessGraph());
        tower = towerNode->AddComponent<PrincessTower>();
        tower->upgradeZoneTemplate = std::move(zoneTemplate);
        scene.Frame(kFrame);
    }

    Scene scene;
    NodeHandle princess;
    PrincessMovement* movement = nullptr;
    Animator* animator = nullptr;
    PrincessTower* tower = nullptr;
};

TEST_F(PrincessTowerTest, BuildsOneZonePerSideOnTheLedgeFacingOut) {
    Build(MakeTemplate("UpgradeZone", [](Node&) {}));
    for (int side = 0; side < 6; ++side) {
        SCOPED_TRACE(side);
        NodeHandle zone = tower->GetUpgradeZone(side);
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->parent(), tower->node().child(1));
        EXPECT_EQ(zone->siblingIndex(), side);
        // Side directions lie 60 degrees apart, with the middle of side n at 60n + 30 degrees, so
        // side 0 is at 30 and side 4 at 270.
        const glm::vec3 out = SideDirection(side);
        EXPECT_LT(glm::distance(zone->position(), 7.6f * out + glm::vec3(0.0f, 24.5f, 0.0f)),
                  1e-4f);
        EXPECT_LT(Angle(zone->forward(), out), 0.01f);
        EXPECT_LT(Angle(zone->up(), kWorldUp), 0.01f);
    }
}

TEST_F(PrincessTowerTest, WithoutAZoneTemplateTheTowerStandsBare) {
    Build(nullptr);
    // The parent node stays in place but empty, and asking for a zone gives a null handle for each
    // side.
    EXPECT_EQ(tower->node().child(1)->childCount(), 0);
    for (int side = 0; side < 6; ++side) EXPECT_FALSE(tower->GetUpgradeZone(side));
}

TEST_F(PrincessTowerTest, PanicTwiceStaysPanicked) {
    Build(nullptr);
    tower->PrincessPanics();
    // The second call must set the speed, not scale it: tripling 1 twice would give 9 here.
    tower->PrincessPanics();
    EXPECT_TRUE(animator->GetBool("Panicked"));
    EXPECT_FLOAT_EQ(movement->speed, 3.0f);
}

TEST_F(PrincessTowerTest, PanicAfterDeathOnlyChangesTheAnimationAndTheSpeed) {
    Build(nullptr);
    movement->Death();
    const glm::vec3 where = princess->position();
    tower->PrincessPanics();
    scene.Frame(kFrame);
    EXPECT_EQ(princess->position(), where);
    EXPECT_TRUE(FieldsOf(*movement)["isDead"].get<bool>());
    EXPECT_FLOAT_EQ(movement->speed, 3.0f);
}

TEST_F(PrincessTowerTest, HideThenResetBringsHerBackAliveCalmAndSlow) {
    Build(nullptr);
    // Taken before the panic and the death, to show at the end that Reset keeps her heading and
    // draws no new one.
    const auto direction = FieldsOf(*movement)["direction"];
    tower->PrincessPanics();
    movement->Death();
    const glm::vec3 where = princess->position();
    tower->HidePrincess();
    // One frame is far shorter than the 0.25 s blood block, and her routines stop while she is
    // hidden. The canSpawnBlood checked below is therefore true because of Reset, not because the
    // block ran out.
    scene.Frame(kFrame);
    EXPECT_FALSE(princess->activeSelf());
    EXPECT_EQ(scene.Find("Princess"), nullptr);  // the spiders manager no longer finds her

    tower->Reset();
    EXPECT_TRUE(princess->activeSelf());
    EXPECT_FALSE(animator->GetBool("Panicked"));
    EXPECT_FLOAT_EQ(movement->speed, 1.0f);
    const auto fields = FieldsOf(*movement);
    EXPECT_FALSE(fields["isDead"].get<bool>());
    EXPECT_TRUE(fields["canSpawnBlood"].get<bool>());

    // Shown again, she walks on from where she stopped, towards the home point of old.
    scene.Frame(kFrame);
    EXPECT_EQ(FieldsOf(*movement)["direction"], direction);
    // The step is measured at the calm speed of 1. Had the panic speed of 3 survived the reset,
    // she would have gone three times as far.
    EXPECT_NEAR(glm::distance(princess->position(), where), 1.0f * kFrame, 1e-4f);
}

}  // namespace
}  // namespace hk::siege
