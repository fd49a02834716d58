// Selecting placements and turrets by tapping them, and the purchases the panels make: builds,
// upgrades and sales with their prices, refunds and refusals, the panels following along, and a
// purchase felt where vibration is on.

#include <gtest/gtest.h>

#include <string>

#include "common/settings/settings.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "platform/services/haptics.h"
#include "platform/ui/overlay.h"
#include "zombies/scene/tuning.h"
#include "zombies/turrets/turret.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

// Fixture for buying and selling. A test taps a placement, which selects it for building when it
// is empty or as a turret when it is occupied, then calls the match's purchase methods directly
// and checks credits, children and selection. Credits and selection change within the call, while
// the panels and the removal of a sold turret follow when a frame runs.
class PurchasesTest : public ::testing::Test {
protected:
    void SetUp() override { Start(0); }
    // Replaces the whole match, so a test with several cases can call it again for a clean one.
    // Handles and references into the previous match must be fetched anew; first and second are
    // reset here, after the frame in which the placements are created.
    void Start(int credits) {
        MatchSetup setup;
        setup.startCredits = credits;
        m = std::make_unique<ZombieMatch>();
        m->Build(setup);
        m->Frame();
        // The lowest placements lie right in front of the camera at the start.
        first = m->turretPlacements()[0];
        second = m->turretPlacements()[1];
    }

    nlohmann::json state() { return m->state(); }
    NodeHandle selectedPlacement() { return m->match->placementSelected(); }
    NodeHandle selectedTurret() { return m->match->turretSelected(); }
    int credits() { return m->match->currentCredits(); }
    // Adds the difference, which is negative when the balance has to go down, so it works from any
    // balance.
    void SetCredits(int c) { m->match->AddCredits(c - credits()); }
    bool buildPanelShown() { return m->ui->turretBuildPanel->node().activeSelf(); }
    bool upgradePanelShown() { return m->ui->turretUpgradePanel->node().activeSelf(); }

    /// Taps the placement, builds with `build` and lets the frame end.
    NodeHandle BuildOn(NodeHandle placement, void (GameController::*build)()) {
        // The tap has to come first, as the build methods act on the current selection. An empty
        // placement has one child of its own and a turret becomes the second, so a refused build
        // returns an empty handle.
        m->TapOn(*placement);
        (m->match->*build)();
        m->Frame();
        return placement->childCount() > 1 ? placement->child(1) : NodeHandle();
    }

    // Held by pointer so that Start can swap in a new match in the middle of a test.
    std::unique_ptr<ZombieMatch> m;
    NodeHandle first;
    NodeHandle second;
};

// ---- Selection ----

TEST_F(PurchasesTest, TappingAnEmptyPlacementOpensTheBuildPanelBesideIt) {
    m->TapOn(*first);
    EXPECT_EQ(selectedPlacement(), first);
    EXPECT_FALSE(selectedTurret());
    EXPECT_TRUE(buildPanelShown());
    EXPECT_FALSE(upgradePanelShown());
    const glm::vec3 v = m->camera->WorldToViewportPoint(first->position());
    // The panel is anchored at the placement's viewport position, so it sits beside the placement
    // whatever the resolution.
    EXPECT_NEAR(m->ui->turretBuildPanel->anchorMin.x, v.x, 1e-5f);
    EXPECT_NEAR(m->ui->turretBuildPanel->anchorMin.y, v.y, 1e-5f);
}

TEST_F(PurchasesTest, ThePanelFollowsTheSelectionAsTheCameraMoves) {
    m->TapOn(*first);
    const glm::vec2 before = m->ui->turretBuildPanel->anchorMin;
    // Drag the camera a little round the tower.
    m->input().PushTouch(0, TouchPhase::Began, glm::vec2(960, 540));
    m->Frame();
    // 160 pixels to the left turn the camera by 20 degrees, and the 30 frames give it time to ease
    // round.
    m->input().PushTouch(0, TouchPhase::Moved, glm::vec2(800, 540));
    m->Frames(30);
    m->input().PushTouch(0, TouchPhase::Ended, glm::vec2(800, 540));
    m->Frame();
    const glm::vec2 after = m->ui->turretBuildPanel->anchorMin;
    // Projected with the camera as it stands now, so the panel must have been placed from this
    // frame's view and not from an earlier one. The distance check after it makes sure that the
    // view really moved.
    const glm::vec3 v = m->camera->WorldToViewportPoint(first->position());
    EXPECT_GT(glm::distance(before, after), 0.05f);
    EXPECT_NEAR(after.x, v.x, 1e-5f);
    EXPECT_NEAR(after.y, v.y, 1e-5f);
    EXPECT_EQ(selectedPlacement(), first);  // a drag never selects
}

TEST_F(PurchasesTest, TheSkyAndThePanelsKeepTheSelectionAWallClearsIt) {
    m->TapOn(*first);
    ASSERT_EQ(selectedPlacement(), first);

    const glm::vec2 sky(20.0f, 1060.0f);
    const Ray toSky = m->camera->ScreenPointToRay(sky);
    // Makes sure that the ray meets no collider within 100 units; otherwise the tap would be
    // testing whatever stands there and not the sky.
    ASSERT_FALSE(m->scene.Get<PhysicsWorld>().Raycast(toSky.origin, toSky.direction, 100.0f));
    m->TapAt(sky);
    EXPECT_EQ(selectedPlacement(), first);

    const glm::vec2 onPanel(m->ui->turretBuildPanel->rect().center());
    // The point must really be on the panel, since the overlay keeps such taps from reaching the
    // scene behind it.
    ASSERT_TRUE(m->scene.Get<Overlay>().IsPointOverOverlay(onPanel));
    m->TapAt(onPanel);
    EXPECT_EQ(selectedPlacement(), first);

    NodeHandle wall = m->scene.CreateNode("Wall");
    wall->SetLocalPosition(glm::vec3(0.0f, 2.0f, -10.0f));
    wall->AddComponent<BoxCollider>(glm::vec3(6.0f, 2.0f, 1.0f));
    m->Frame();
    // Unlike the sky, the wall is a hit on something that is not a placement, and that clears both
    // selections and closes the panel.
    m->TapAt(glm::vec2(m->camera->WorldToScreenPoint(wall->position())));
    EXPECT_FALSE(selectedPlacement());
    EXPECT_FALSE(selectedTurret());
    EXPECT_FALSE(buildPanelShown());
}

TEST_F(PurchasesTest, ATapThroughZombiesReachesThePlacementBehindThem) {
    // Two zombies in a row on the line from the camera to the placement's tap shape.
    const glm::vec2 at = m->ScreenPointOf(*first);
    const Ray ray = m->camera->ScreenPointToRay(at);
    std::vector<NodeHandle> crowd;
    for (float along : {4.0f, 6.0f}) {
        NodeHandle z = m->scene.CreateNode("Zombie(Clone)");
        // The capsule's centre is 0.9 above the node, so lowering the node by 0.9 puts the middle
        // of the body on the ray.
        z->SetPosition(ray.GetPoint(along) - glm::vec3(0.0f, 0.9f, 0.0f));
        z->AddComponent<CapsuleCollider>(0.45f, 1.8f, 1, glm::vec3(0.0f, 0.9f, 0.0f));
        crowd.push_back(z);
    }
    m->Frame();
    RaycastHit hit;
    ASSERT_TRUE(m->scene.Get<PhysicsWorld>().Raycast(ray.origin, ray.direction, &hit, 100.0f));
    // Without this check the test could pass with the zombies beside the ray. A zombie has to be
    // the nearest hit, so that the tap reaches the placement only by passing over it.
    ASSERT_EQ(hit.node, crowd[0]) << "the tap's ray meets a zombie first";
    m->TapAt(at);
    EXPECT_EQ(selectedPlacement(), first);
    EXPECT_TRUE(buildPanelShown());

    // Through a zombie to the sky: nothing there, the selection stays; through one to a wall:
    // the wall's, which closes the panel.
    const glm::vec2 sky(20.0f, 1060.0f);
    const Ray up = m->camera->ScreenPointToRay(sky);
    NodeHandle floating = m->scene.CreateNode("Zombie(Clone)");
    floating->SetPosition(up.GetPoint(5.0f));
    floating->AddComponent<CapsuleCollider>(0.45f, 1.8f, 1);
    m->Frame();
    m->TapAt(sky);
    EXPECT_EQ(selectedPlacement(), first);
    NodeHandle wall = m->scene.CreateNode("Wall");
    // 12 units along the same ray, behind the zombie at 5. The tap skips the zombie and takes the
    // next hit, which is now the wall.
    wall->SetLocalPosition(up.GetPoint(12.0f));
    wall->AddComponent<BoxCollider>(glm::vec3(4.0f, 4.0f, 1.0f));
    m->Frame();
    m->TapAt(sky);
    EXPECT_FALSE(selectedPlacement());
}

TEST_F(PurchasesTest, ADragEndingOnAPlacementDoesNotSelectIt) {
    const glm::vec2 at = m->ScreenPointOf(*first);
    // Starts 30 pixels above the placement, well past the 10 that still count as a tap. The finger
    // lifts right over the placement, so only its having been a drag prevents the selection.
    m->input().PushTouch(0, TouchPhase::Began, at + glm::vec2(0, 30));
    m->Frame();
    m->input().PushTouch(0, TouchPhase::Moved, at);
    m->Frame();
    m->input().PushTouch(0, TouchPhase::Ended, at);
    m->Frame();
    EXPECT_FALSE(selectedPlacement());
}

// ---- Builds ----

TEST_F(PurchasesTest, ExactlyTheBuildCostIsEnough) {
    struct Case {
        void (GameController::*build)();
        int cost;
        const char* name;
    };
    const Case cases[] = {{&GameController::SpawnMachineGun, 50, "MachineGun"},
                          {&GameController::SpawnCannon, 75, "Cannon"},
                          {&GameController::SpawnRailgun, 100, "Railgun"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One credit short of the price, to test both sides of the limit: this build is refused
        // without touching credits or selection, and the same call with the exact price leaves 0.
        Start(c.cost - 1);
        m->TapOn(*first);
        (m->match->*c.build)();
        EXPECT_EQ(first->childCount(), 1);  // refused: the selection stays
        EXPECT_EQ(credits(), c.cost - 1);
        EXPECT_EQ(selectedPlacement(), first);

        SetCredits(c.cost);
        (m->match->*c.build)();
        ASSERT_EQ(first->childCount(), 2);
        EXPECT_EQ(first->child(1)->name, c.name);
        EXPECT_EQ(credits(), 0);
        // The selection goes during the call, but the panel is only hidden by the next frame, so
        // that is checked after it.
        EXPECT_FALSE(selectedPlacement());
        m->Frame();
        EXPECT_FALSE(buildPanelShown());
    }
}

TEST_F(PurchasesTest, ATurretStandsOutFromThePlacementPointingDown) {
    SetCredits(50);
    NodeHandle t = BuildOn(first, &GameController::SpawnMachineGun);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->parent(), first);
    // The placement faces the tower's axis, so a quarter unit against its forward direction puts
    // the turret on the outer side. There it points straight down, with its up direction away from
    // the tower.
    EXPECT_LT(glm::distance(t->position(), first->position() - 0.25f * first->forward()), 1e-4f);
    EXPECT_LT(Angle(t->forward(), -kWorldUp), 0.01f);
    EXPECT_LT(Angle(t->up(), -first->forward()), 0.01f);
    const nlohmann::json turrets = FieldsOf(*m->turrets)["turrets"];
    ASSERT_EQ(turrets.size(), 1u);
    EXPECT_EQ(turrets[0], Fields::ToJson(t));
}

TEST_F(PurchasesTest, NothingSelectedNothingBuilt) {
    SetCredits(500);
    m->match->SpawnMachineGun();
    m->match->SpawnCannon();
    m->match->SpawnRailgun();
    EXPECT_EQ(credits(), 500);
    m->TapOn(*first);
    m->match->SpawnCannon();
    m->match->SpawnCannon();  // the first build cleared the selection
    // 500 - 75 = 425: one cannon was paid for. The second call found nothing selected and so
    // neither built nor charged.
    EXPECT_EQ(credits(), 425);
    EXPECT_EQ(first->childCount(), 2);
}

// ---- Upgrades and sales ----

TEST_F(PurchasesTest, TappingATurretOpensTheUpgradePanel) {
    SetCredits(50);
    ASSERT_TRUE(BuildOn(second, &GameController::SpawnMachineGun));
    m->TapOn(*second);
    EXPECT_EQ(selectedTurret(), second);
    EXPECT_FALSE(selectedPlacement());
    EXPECT_TRUE(upgradePanelShown());
    EXPECT_FALSE(buildPanelShown());
    // The refund is shown on the button's second child: half of the 50 spent so far.
    UiText& refund = *m->ui->turretUpgradePanel->node()
                          .FindChild("RemoveTurretButton")
                          ->child(1)
                          ->GetComponent<UiText>();
    EXPECT_EQ(refund.text, "25");
    // Tapping an empty placement the panel leaves in view switches to the build panel.
    NodeHandle other;
    // Looks for a placement that a tap can really reach: not the selected one, not under the
    // panel, and the first thing its ray hits. Which one that is depends on the view, so it is
    // searched for and not fixed by index.
    for (NodeHandle p : m->turretPlacements()) {
        const glm::vec2 at = m->ScreenPointOf(*p);
        const Ray ray = m->camera->ScreenPointToRay(at);
        RaycastHit hit;
        if (p != second && !m->scene.Get<Overlay>().IsPointOverOverlay(at) &&
            m->scene.Get<PhysicsWorld>().Raycast(ray.origin, ray.direction, &hit, 100.0f) &&
            hit.node == p) {
            other = p;
            break;
        }
    }
    ASSERT_TRUE(other) << "an empty placement in view beside the panel";
    m->TapOn(*other);
    EXPECT_EQ(selectedPlacement(), other);
    EXPECT_FALSE(selectedTurret());
    EXPECT_TRUE(buildPanelShown());
    EXPECT_FALSE(upgradePanelShown());
}

TEST_F(PurchasesTest, UpgradesClimbToSixEachCostingMoreAndLightingABand) {
    SetCredits(75);
    NodeHandle t = BuildOn(first, &GameController::SpawnCannon);
    // Built after the cannon, with its own credits, as a turret that is not upgraded. It serves at
    // the end to show that lighting a band changes only the upgraded turret's material.
    NodeHandle other = [&] {
        SetCredits(50);
        return BuildOn(second, &GameController::SpawnMachineGun);
    }();
    Turret& turret = *t->GetComponent<Turret>();
    const TextureRef unlit = t->GetComponent<Renderable>()->material.GetTexture(kEmissionTexture);
    // The next level costs a fifth of the build price times that level: for the cannon 75 / 5 =
    // 15, so 15, 30 and so on up to 90.
    const int costs[] = {15, 30, 45, 60, 75, 90};
    for (int level = 0; level < 6; ++level) {
        SCOPED_TRACE(level);
        // Needed on every round, because a successful upgrade clears the selection.
        m->TapOn(*first);
        SetCredits(costs[level] - 1);
        m->match->UpgradeTurret();
        EXPECT_EQ(turret.upgradeLevel, level);  // refused, selection kept
        EXPECT_EQ(selectedTurret(), first);
        SetCredits(costs[level]);
        m->match->UpgradeTurret();
        EXPECT_EQ(turret.upgradeLevel, level + 1);
        EXPECT_EQ(credits(), 0);
        EXPECT_FALSE(selectedTurret());
        // The match's texture list is indexed by the level reached, so the first upgrade shows
        // entry 1.
        EXPECT_EQ(t->GetComponent<Renderable>()->material.GetTexture(kEmissionTexture),
                  m->match->upgradeTextures[static_cast<size_t>(level + 1)]);
        m->Frame();
    }
    // Level 6 is the top.
    m->TapOn(*first);
    SetCredits(10000);
    // At level 6 the upgrade is refused however many credits there are: nothing is charged and the
    // turret stays selected.
    m->match->UpgradeTurret();
    EXPECT_EQ(turret.upgradeLevel, 6);
    EXPECT_EQ(credits(), 10000);
    EXPECT_EQ(selectedTurret(), first);
    // The other turret's own material never changed.
    EXPECT_EQ(other->GetComponent<Renderable>()->material.GetTexture(kEmissionTexture), unlit);
}

TEST_F(PurchasesTest, SellingRefundsHalfOfAllSpent) {
    struct Case {
        void (GameController::*build)();
        int cost;
        int upgrades;
        int refund;
    };
    // Half of the build price and all upgrades, rounded down. 75 / 2 gives 37; a machine gun with
    // three upgrades cost 50 + 10 + 20 + 30 = 110 and returns 55; a cannon at the top cost 75 +
    // 315 = 390 and returns 195.
    const Case cases[] = {{&GameController::SpawnMachineGun, 50, 0, 25},
                          {&GameController::SpawnCannon, 75, 0, 37},
                          {&GameController::SpawnRailgun, 100, 0, 50},
                          {&GameController::SpawnMachineGun, 50, 3, 55},
                          {&GameController::SpawnCannon, 75, 6, 195}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refund);
        Start(c.cost);
        NodeHandle t = BuildOn(first, c.build);
        for (int i = 0; i < c.upgrades; ++i) {
            m->TapOn(*first);
            SetCredits(1000);
            m->match->UpgradeTurret();
        }
        m->TapOn(*first);
        // Emptied before the sale, so the balance afterwards is the refund alone.
        SetCredits(0);
        m->match->RemoveTurret();
        EXPECT_EQ(credits(), c.refund);
        EXPECT_FALSE(selectedTurret());
        EXPECT_TRUE(t);  // gone at the end of the frame
        // The turret leaves the list at once although its node lives until the frame ends, so
        // between the two the handle is still valid but the turret is no longer registered.
        EXPECT_EQ(FieldsOf(*m->turrets)["turrets"].size(), 0u);
        m->Frame();
        EXPECT_FALSE(t);
        EXPECT_EQ(first->childCount(), 1);
        EXPECT_FALSE(upgradePanelShown());
        // Empty again: a tap selects it for building.
        m->TapOn(*first);
        EXPECT_EQ(selectedPlacement(), first);
    }
}

TEST_F(PurchasesTest, ABuildOrAnUpgradeIsFeltWhereVibrationIsOnASaleOrAKillIsNot) {
    for (const bool vibration : {true, false}) {
        SCOPED_TRACE(vibration ? "vibration on" : "vibration off");
        Start(200);
        m->scene.Get<common::Settings>().SetVibration(vibration);
        // Taken anew in each round, because Start has just replaced the match that holds the
        // haptics. The list keeps every pulse asked for, so its length counts them.
        const std::vector<float>& felt = m->scene.Get<Haptics>().requested();
        const std::vector<float> tick =
            vibration ? std::vector<float>{tuning::kPurchasePulse} : std::vector<float>{};
        BuildOn(first, &GameController::SpawnMachineGun);
        EXPECT_EQ(felt, tick) << "a build";
        m->TapOn(*first);
        m->match->UpgradeTurret();
        m->Frame();
        // One pulse for the build and one for the upgrade with vibration on, none at all with it
        // off; multiplying by the size of tick covers both cases.
        EXPECT_EQ(felt.size(), 2 * tick.size()) << "an upgrade";
        m->match->AddCredits(5);  // a kill's pay
        m->Frame();
        m->TapOn(*first);
        m->match->RemoveTurret();  // a sale
        m->Frame();
        m->Frame();
        EXPECT_EQ(felt.size(), 2 * tick.size()) << "credits coming in are not felt";
    }
}

TEST_F(PurchasesTest, ASoldPlacementTakesNoBuildUntilTheFrameEnds) {
    SetCredits(50);
    BuildOn(first, &GameController::SpawnMachineGun);
    m->TapOn(*first);
    m->match->RemoveTurret();
    m->match->SpawnMachineGun();  // nothing is selected now
    EXPECT_EQ(credits(), 25);
    // The sold turret is still a child until the frame ends, so two children here are the
    // placement's own and the old turret, not a new one.
    EXPECT_EQ(first->childCount(), 2);
}

TEST_F(PurchasesTest, ATurretWithNoKindCannotBeUpgradedOrSold) {
    SetCredits(50);
    NodeHandle t = BuildOn(first, &GameController::SpawnMachineGun);
    // The kind is found by the node's name, and this name matches none. Without a kind there is no
    // price or refund, so both calls leave credits, level and selection as they were, and the
    // turret outlives the frame.
    t->name = "Mortar";
    m->TapOn(*first);
    SetCredits(1000);
    m->match->UpgradeTurret();
    m->match->RemoveTurret();
    EXPECT_EQ(credits(), 1000);
    EXPECT_EQ(t->GetComponent<Turret>()->upgradeLevel, 0);
    EXPECT_EQ(selectedTurret(), first);
    m->Frame();
    EXPECT_TRUE(t);
}

TEST_F(PurchasesTest, ThePanelButtonsMakeThePurchases) {
    SetCredits(200);
    m->TapOn(*first);
    // Goes through the buttons by name instead of calling the match, so it also covers the link
    // from each button to its purchase.
    ASSERT_TRUE(m->scene.Get<Overlay>().PressButtonByName("BuildRailgunButton"));
    m->Frames(3);
    ASSERT_EQ(first->childCount(), 2);
    EXPECT_EQ(first->child(1)->name, "Railgun");
    EXPECT_EQ(credits(), 100);
    m->TapOn(*first);
    ASSERT_TRUE(m->scene.Get<Overlay>().PressButtonByName("UpgradeTurretButton"));
    m->Frames(3);
    EXPECT_EQ(first->child(1)->GetComponent<Turret>()->upgradeLevel, 1);
    // 100 left after the railgun, less 100 / 5 = 20 for its first upgrade.
    EXPECT_EQ(credits(), 80);
    m->TapOn(*first);
    ASSERT_TRUE(m->scene.Get<Overlay>().PressButtonByName("RemoveTurretButton"));
    m->Frames(3);
    EXPECT_EQ(first->childCount(), 1);
    EXPECT_EQ(credits(), 140);  // 80 + (100 + 20) / 2
}

}  // namespace
}  // namespace hk::zombies
