// The buttons beside a side's platform: a tap on the platform (or on an edge arrow) selects the
// side and shows them; a second tap, or one elsewhere on the play area, closes them; a drag, a
// tap that marks a spider and a platform round behind the tower select nothing. They make the
// upgrades panel's purchases at its prices without stopping the clock, and say what the cards say.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/math.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/hud/edge_arrows.h"
#include "siege/scene/spider_templates.h"
#include "siege/scene/tuning.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

namespace st = tuning;

class QuickBuyTest : public ::testing::Test {
protected:
    QuickBuyTest() {
        s.UseLightSpiders();  // they stay where the spawner puts them, far below
        s.BeginMatch();
        s.Frames(2);
    }
    Input& input() { return s.scene.Get<Input>(); }
    void Tap(glm::vec2 at) {
        input().PushTouch(0, TouchPhase::Began, at);
        s.Frames(1);
        input().PushTouch(0, TouchPhase::Ended, at);
        s.Frames(1);
    }
    /// Where the platform of a side shows on screen: a point on its floor, among its defenders.
    glm::vec2 PlatformPoint(int side) {
        const Node& zone = *s.tower->GetUpgradeZone(side);
        const glm::vec3 p = Camera::main(s.scene)->WorldToScreenPoint(
            zone.TransformPoint(glm::vec3(1.8f, 0.3f, 0.4f)));
        return glm::vec2(p);
    }
    bool Shown(const char* name) {
        Node* n = s.Find(name);
        return n && IsShown(*n);
    }
    UpgradeZone& Zone(int side) {
        return *s.tower->GetUpgradeZone(side)->GetComponent<UpgradeZone>();
    }
    void SetGold(int gold) {
        s.controller->SpiderDied(gold - s.controller->goldAmount());
        s.Frames(1);
    }
    void Press(const char* button) {
        ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName(button)) << button;
        s.Frames(3);
    }

    SiegeScene s{7, "quick-buy.json"};
};

TEST_F(QuickBuyTest, ATapOnAPlatformShowsItsSidesButtonsAndASecondTapOrOneElsewhereClosesThem) {
    ASSERT_EQ(s.controller->selectedSide(), -1);
    EXPECT_FALSE(Shown("UpgradeButtons"));
    Tap(PlatformPoint(4));  // the face in view
    EXPECT_EQ(s.controller->selectedSide(), 4);
    ASSERT_TRUE(Shown("UpgradeButtons"));
    // Beside the platform and on the screen, inside the play area.
    const Rect group = s.Find("UpgradeButtons")->GetComponent<UiRect>()->rect();
    const Rect room = s.Find("UpgradeButtonsRoom")->GetComponent<UiRect>()->rect();
    EXPECT_TRUE(room.Contains(group.min) && room.Contains(group.max()));
    EXPECT_FALSE(group.Contains(PlatformPoint(4))) << "not over the platform it belongs to";

    Tap(PlatformPoint(4));
    EXPECT_EQ(s.controller->selectedSide(), -1) << "a second tap closes them";
    EXPECT_FALSE(Shown("UpgradeButtons"));

    Tap(PlatformPoint(4));
    ASSERT_EQ(s.controller->selectedSide(), 4);
    const glm::vec3 sky = Camera::main(s.scene)->WorldToScreenPoint(glm::vec3(30, 10, 0));
    ASSERT_FALSE(s.scene.Get<Overlay>().IsPointOverOverlay(glm::vec2(sky)));
    Tap(glm::vec2(sky));
    EXPECT_EQ(s.controller->selectedSide(), -1) << "a tap elsewhere on the play area closes them";

    // A platform to the side of the face in view is in sight too; one straight behind the tower
    // is not.
    Tap(PlatformPoint(3));
    EXPECT_EQ(s.controller->selectedSide(), 3);
    Tap(glm::vec2(sky));
    Tap(PlatformPoint(1));
    EXPECT_EQ(s.controller->selectedSide(), -1);

    // A new match starts with none selected.
    Tap(PlatformPoint(4));
    s.controller->Restart();
    s.Frames(1);
    EXPECT_EQ(s.controller->selectedSide(), -1);
}

TEST_F(QuickBuyTest, ADragOrATapThatMarksASpiderSelectsNothing) {
    const glm::vec2 at = PlatformPoint(4);
    input().PushTouch(0, TouchPhase::Began, at);
    s.Frames(1);
    input().PushTouch(0, TouchPhase::Moved, at + glm::vec2(60, 0));
    s.Frames(1);
    input().PushTouch(0, TouchPhase::Ended, at + glm::vec2(60, 0));
    s.Frames(1);
    EXPECT_EQ(s.controller->selectedSide(), -1) << "a drag from the platform turns the camera";

    // A spider climbing onto the platform: the tap marks it.
    s.controller->Restart();
    s.Frames(1);
    Spider* spider = s.StandingSpider(SpiderKind::Normal, 4, st::kLedgeHeight + 0.3f, 8.3f);
    const glm::vec2 on(Camera::main(s.scene)->WorldToScreenPoint(SpiderAimPoint(spider->node())));
    Tap(on);
    ASSERT_EQ(s.controller->targets[4].size(), 1u);
    EXPECT_EQ(s.controller->selectedSide(), -1);
    // Marked already, the same tap is the platform's.
    Tap(on);
    EXPECT_EQ(s.controller->selectedSide(), 4);
}

TEST_F(QuickBuyTest, TheButtonsBuyAtThePanelsPricesWithoutStoppingTheClock) {
    Tap(PlatformPoint(4));
    ASSERT_TRUE(Shown("ZoneFireRateButton"));
    SetGold(29);
    Press("ZoneFireRateButton");
    EXPECT_EQ(s.scene.clock().timeScale, 1.0f) << "no panel, no pause";
    EXPECT_FALSE(Shown("UpgradesPanel"));
    EXPECT_EQ(s.controller->goldAmount(), 19);
    for (int side = 0; side < 6; ++side) EXPECT_EQ(Zone(side).fireRateUpgradeLevel, 1) << side;
    EXPECT_EQ(s.controller->selectedSide(), 4) << "they stay up for the next purchase";

    // A bowman costs 20: refused with 19, and its button cannot be pressed.
    const int bowmen = Zone(0).numberOfBowmen;
    Press("ZoneBowmanButton");
    EXPECT_EQ(Zone(0).numberOfBowmen, bowmen);
    EXPECT_EQ(s.controller->goldAmount(), 19);
    EXPECT_FALSE(s.Get<UiButton>("ZoneBowmanButton")->interactable);
    SetGold(20);
    EXPECT_TRUE(s.Get<UiButton>("ZoneBowmanButton")->interactable);
    Press("ZoneBowmanButton");
    for (int side = 0; side < 6; ++side) EXPECT_EQ(Zone(side).numberOfBowmen, bowmen + 1);
    EXPECT_EQ(s.controller->goldAmount(), 0);
    SetGold(10);
    Press("ZoneDamageButton");
    EXPECT_EQ(Zone(2).damageUpgradeLevel, 1);
}

TEST_F(QuickBuyTest, TheButtonsSayWhatTheCardsSay) {
    SetGold(15);
    Tap(PlatformPoint(4));
    const char* pairs[][2] = {{"BuyBowmanButton", "ZoneBowmanButton"},
                              {"BuyFireRateButton", "ZoneFireRateButton"},
                              {"BuyDamageButton", "ZoneDamageButton"}};
    auto text = [&](const char* button, const char* line) {
        return s.Find(button)->FindChild(line)->GetComponent<UiText>();
    };
    for (auto [card, quick] : pairs) {
        SCOPED_TRACE(quick);
        EXPECT_EQ(text(quick, "Detail")->text, text(card, "Level")->text);
        EXPECT_EQ(text(quick, "Price")->text, text(card, "Price")->text);
        EXPECT_EQ(text(quick, "Price")->color, text(card, "Price")->color);
    }
    EXPECT_EQ(text("ZoneFireRateButton", "Detail")->text, "1.5 → 1.6 shots/s");
    EXPECT_EQ(text("ZoneBowmanButton", "Price")->color, st::kShortColor);
}

TEST_F(QuickBuyTest, ATapOnAnEdgeArrowSelectsItsSpidersSide) {
    // A spider near the top round behind the tower: an arrow on the edge points the way.
    NodeHandle n = s.scene.CreateNode("Spider", s.spiders->child(0));
    n->SetLocalPosition(SideDirection(0) * 8.2f + glm::vec3(0.0f, 18.0f, 0.0f));
    Spider* spider = n->AddComponent<Spider>();
    spider->side = 0;
    spider->gameController = s.controller;
    s.Frames(2);
    const EdgeArrows* arrows = s.Get<EdgeArrows>("Overlay");
    ASSERT_EQ(arrows->shown(), 1);
    ASSERT_EQ(arrows->sideOf(0), 0);
    const Rect arrow = arrows->arrows[0]->rect();
    Tap(arrow.center());
    EXPECT_EQ(s.controller->selectedSide(), 0);
    EXPECT_TRUE(Shown("UpgradeButtons"));
    EXPECT_TRUE(s.controller->targets[0].empty()) << "the arrow's tap marks nothing";
}

}  // namespace
}  // namespace hk::siege
