// The build and upgrade panels: placement on the selection's viewport point, price colours,
// costs, refunds and the maximum level, and the wave and credit labels.

#include "zombies/hud/ui_controller.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/scene.h"
#include "platform/ui/overlay.h"
#include "zombies/hud/zombie_overlay.h"
#include "zombies/turrets/turret.h"

namespace hk::zombies {
namespace {

// Builds the overlay in a bare scene and calls the controller directly, reading the results back
// from the panels' nodes and labels. No frame is run, so what a Display, Hide or Update call sets
// must be visible as soon as it returns. Turrets are plain nodes carrying only a name and a level,
// which is all the upgrade panel gets to work out cost and refund. Every test starts from a new
// scene, but within a test the panels keep their state from call to call, and several tests rely
// on that.
const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
// Label colours are compared with exact equality, so the controller has to set these same float
// values.
const glm::vec4 kGrey{0.196f, 0.196f, 0.196f, 1.0f};

class UIControllerTest : public ::testing::Test {
protected:
    UIControllerTest() : ui(BuildZombieOverlay(scene, ComponentHandle())) {}

    // The lookup is dereferenced unchecked, so the name must be that of a node under the panel.
    Node& Button(const Ref<UiRect>& panel, const char* name) {
        return *panel->node().FindChild(name);
    }
    // Child 0 of the upgrade button is its caption and child 1 its cost; on the build and remove
    // buttons child 1 holds the price or the refund.
    UiText& Label(const Ref<UiRect>& panel, const char* button, int index) {
        return *Button(panel, button).child(index)->GetComponent<UiText>();
    }
    // The node's name is the turret's kind: nothing else set here tells a cannon from a railgun.
    // Each call adds another node, and earlier ones stay in the scene.
    NodeHandle MakeTurret(const char* name, int level) {
        NodeHandle t = scene.CreateNode(name);
        t->AddComponent<Turret>()->upgradeLevel = level;
        return t;
    }
    UiText& Cost() { return Label(ui->turretUpgradePanel, "UpgradeTurretButton", 1); }
    UiText& Caption() { return Label(ui->turretUpgradePanel, "UpgradeTurretButton", 0); }
    UiText& RefundLabel() { return Label(ui->turretUpgradePanel, "RemoveTurretButton", 1); }
    UiButton& UpgradeButton() {
        return *Button(ui->turretUpgradePanel, "UpgradeTurretButton").GetComponent<UiButton>();
    }

    // Must stay declared before ui: members are initialised in declaration order, and the overlay
    // is built into this scene.
    Scene scene;
    UIController* ui;
};

TEST_F(UIControllerTest, PanelsStartHiddenAndHideAgain) {
    EXPECT_FALSE(ui->turretBuildPanel->node().activeSelf());
    EXPECT_FALSE(ui->turretUpgradePanel->node().activeSelf());
    ui->DisplayTurretBuildPanel(glm::vec2(0.5f), 0);
    ui->DisplayTurretUpgradePanel(glm::vec2(0.5f), 0, MakeTurret("MachineGun", 0));
    EXPECT_TRUE(ui->turretBuildPanel->node().activeSelf());
    EXPECT_TRUE(ui->turretUpgradePanel->node().activeSelf());
    ui->HideTurretBuildPanel();
    ui->HideTurretUpgradePanel();
    EXPECT_FALSE(ui->turretBuildPanel->node().activeSelf());
    EXPECT_FALSE(ui->turretUpgradePanel->node().activeSelf());
}

TEST_F(UIControllerTest, PanelsPutTheirPivotOnTheViewportPoint) {
    // A leftover offset, so that the zero expected below proves that displaying the panel clears
    // it.
    ui->turretBuildPanel->anchoredPosition = glm::vec2(30.0f, -12.0f);
    ui->DisplayTurretBuildPanel(glm::vec2(0.25f, 0.75f), 0);
    ui->DisplayTurretUpgradePanel(glm::vec2(0.6f, 0.1f), 0, MakeTurret("Cannon", 1));
    for (auto [panel, at] : {std::pair{ui->turretBuildPanel, glm::vec2(0.25f, 0.75f)},
                             std::pair{ui->turretUpgradePanel, glm::vec2(0.6f, 0.1f)}}) {
        // Equal minimum and maximum anchors shrink the anchor to one point, and with no offset the
        // pivot lies exactly there.
        EXPECT_EQ(panel->anchorMin, at);
        EXPECT_EQ(panel->anchorMax, at);
        EXPECT_EQ(panel->anchoredPosition, glm::vec2(0.0f));
        // On a 1920 by 1080 screen the pivot then sits on that pixel, as far as the room between
        // the counters and the buttons lets it (the layout moves it no more than it must).
        const glm::vec3 pivot = panel->worldPosition();
        // Across, the panel is never shifted for these points: 0.25 gives pixel 480 and 0.6 gives
        // 1152.
        EXPECT_NEAR(pivot.x, at.x * 1920.0f, 1e-3f);
        const Rect drawn = panel->rect();
        const Rect room = panel->keepInside->rect();
        // Where the lower edge would fall with the pivot exactly on the point. It decides which
        // case applies: pushed up to the floor of the room, pushed down to its ceiling, or left in
        // place.
        const float bottom = at.y * 1080.0f - panel->pivot.y * drawn.size.y;
        if (bottom < room.min.y) {
            EXPECT_NEAR(drawn.min.y, room.min.y, 1e-3f);
        } else if (bottom + drawn.size.y > room.max().y) {
            EXPECT_NEAR(drawn.max().y, room.max().y, 1e-3f);
        } else {
            EXPECT_NEAR(pivot.y, at.y * 1080.0f, 1e-3f);
        }
    }
}

TEST_F(UIControllerTest, BuildPricesTurnRedWhenTooDear) {
    struct Case {
        int credits;
        bool machineGun, cannon, railgun;  // affordable
    };
    // Credits one below and exactly at each price, 50, 75 and 100: an exact match is affordable.
    // The closing -10 follows a row where all were grey, so the labels must also turn back to red.
    const Case cases[] = {{0, false, false, false}, {49, false, false, false},
                          {50, true, false, false}, {74, true, false, false},
                          {75, true, true, false},  {99, true, true, false},
                          {100, true, true, true},  {-10, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credits);
        ui->DisplayTurretBuildPanel(glm::vec2(0.5f), c.credits);
        EXPECT_EQ(Label(ui->turretBuildPanel, "BuildMachineGunButton", 1).color,
                  c.machineGun ? kGrey : kRed);
        EXPECT_EQ(Label(ui->turretBuildPanel, "BuildCannonButton", 1).color,
                  c.cannon ? kGrey : kRed);
        EXPECT_EQ(Label(ui->turretBuildPanel, "BuildRailgunButton", 1).color,
                  c.railgun ? kGrey : kRed);
    }
    // The prices themselves are the scene's fixed texts.
    EXPECT_EQ(Label(ui->turretBuildPanel, "BuildMachineGunButton", 1).text, "50");
    EXPECT_EQ(Label(ui->turretBuildPanel, "BuildCannonButton", 1).text, "75");
    EXPECT_EQ(Label(ui->turretBuildPanel, "BuildRailgunButton", 1).text, "100");
}

TEST_F(UIControllerTest, UpgradePanelShowsCostAndRefund) {
    struct Case {
        const char* name;
        int level;
        int credits;
        const char* cost;
        bool affordable;
        const char* refund;
    };
    // An upgrade costs the kind's unit times the next level, and the refund is half of all spent,
    // rounded down. A cannon at level 3 costs 15 * 4 = 60 and refunds (75 + 15 + 30 + 45) / 2 =
    // 82.
    const Case cases[] = {
        {"MachineGun", 0, 10, "10", true, "25"},  {"MachineGun", 2, 29, "30", false, "40"},
        {"MachineGun", 5, 60, "60", true, "100"}, {"Cannon", 0, 14, "15", false, "37"},
        {"Cannon", 3, 60, "60", true, "82"},      {"Railgun", 1, 39, "40", false, "60"},
        {"Railgun", 4, 500, "100", true, "150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.level));
        ui->DisplayTurretUpgradePanel(glm::vec2(0.5f), c.credits, MakeTurret(c.name, c.level));
        EXPECT_EQ(Caption().text, "Upgrade turret");
        EXPECT_TRUE(UpgradeButton().enabled);
        EXPECT_TRUE(Cost().enabled);
        EXPECT_EQ(Cost().text, c.cost);
        EXPECT_EQ(Cost().color, c.affordable ? kGrey : kRed);
        EXPECT_EQ(RefundLabel().text, c.refund);
    }
}

TEST_F(UIControllerTest, OtherPricesArePricedTheSameWay) {
    // Replaced after the overlay is built, so the prices must be read afresh at each display.
    ui->turretPrices = TurretPrices{.machineGunCost = 60,
                                    .cannonCost = 80,
                                    .railgunCost = 90,
                                    .machineGunUpgradeUnit = 4,
                                    .cannonUpgradeUnit = 15,
                                    .railgunUpgradeUnit = 20};
    ui->DisplayTurretBuildPanel(glm::vec2(0.5f), 59);
    EXPECT_EQ(Label(ui->turretBuildPanel, "BuildMachineGunButton", 1).color, kRed);
    // Between the new cannon price of 80 and railgun price of 90, so only the railgun is too dear.
    ui->DisplayTurretBuildPanel(glm::vec2(0.5f), 85);
    EXPECT_EQ(Label(ui->turretBuildPanel, "BuildMachineGunButton", 1).color, kGrey);
    EXPECT_EQ(Label(ui->turretBuildPanel, "BuildCannonButton", 1).color, kGrey);
    EXPECT_EQ(Label(ui->turretBuildPanel, "BuildRailgunButton", 1).color, kRed);
    // The third upgrade costs 4 * 3 = 12, one more than the credits given.
    ui->DisplayTurretUpgradePanel(glm::vec2(0.5f), 11, MakeTurret("MachineGun", 2));
    EXPECT_EQ(Cost().text, "12");
    EXPECT_EQ(Cost().color, kRed);
    EXPECT_EQ(RefundLabel().text, "36");  // (60 + 4 + 8) / 2
}

TEST_F(UIControllerTest, TopLevelShowsNoCostAndCannotBePressed) {
    // Half the price plus all six upgrades: for the machine gun (50 + 10 * 21) / 2 = 130.
    const struct {
        const char* name;
        const char* refund;
    } cases[] = {{"MachineGun", "130"}, {"Cannon", "195"}, {"Railgun", "260"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With 1000 credits the price cannot be what disables the button; only level 6 can.
        ui->DisplayTurretUpgradePanel(glm::vec2(0.5f), 1000, MakeTurret(c.name, 6));
        EXPECT_EQ(Caption().text, "Max upgrade Reached");
        EXPECT_FALSE(UpgradeButton().enabled);
        EXPECT_FALSE(Cost().enabled);
        EXPECT_EQ(RefundLabel().text, c.refund);
        // Then a level-5 turret brings the button and its cost back.
        ui->DisplayTurretUpgradePanel(glm::vec2(0.5f), 0, MakeTurret(c.name, 5));
        // Enabled even with 0 credits: being too poor only reddens the cost, it does not block the
        // button.
        EXPECT_TRUE(UpgradeButton().enabled);
        EXPECT_TRUE(Cost().enabled);
        EXPECT_EQ(Caption().text, "Upgrade turret");
    }
}

TEST_F(UIControllerTest, AnUnknownKindLeavesTheNumbersAlone) {
    // Fills the labels with known values: cost 15 * 2 = 30, refund (75 + 15) / 2 = 45, and grey
    // since 100 credits cover it.
    ui->DisplayTurretUpgradePanel(glm::vec2(0.5f), 100, MakeTurret("Cannon", 1));
    ui->DisplayTurretUpgradePanel(glm::vec2(0.5f), 0, MakeTurret("Mortar", 2));
    EXPECT_EQ(Caption().text, "Upgrade turret");
    EXPECT_EQ(Cost().text, "30");
    // Still the cannon's colour: with 0 credits a recomputed one would be red.
    EXPECT_EQ(Cost().color, kGrey);
    EXPECT_EQ(RefundLabel().text, "45");
    // The panel opens all the same; only the figures are skipped.
    EXPECT_TRUE(ui->turretUpgradePanel->node().activeSelf());
}

TEST_F(UIControllerTest, LabelsWriteTheNumbersInDecimal) {
    ui->UpdateWaveNumber(12);
    ui->UpdateCreditsAmount(0);
    EXPECT_EQ(ui->waveText->text, "Wave : 12");
    EXPECT_EQ(ui->creditsText->text, "Credits : 0");
    // A negative amount keeps its sign and is not clamped to zero.
    ui->UpdateCreditsAmount(-5);
    EXPECT_EQ(ui->creditsText->text, "Credits : -5");
}

}  // namespace
}  // namespace hk::zombies
