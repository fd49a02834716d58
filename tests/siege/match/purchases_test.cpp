// Purchases and boiling oil: prices and refusals, the bowman purchase with full zones, the
// upgrades on every side, the oil charge and its button, the pour on the face in view (the yaw to
// side table) and the button beside it, the oil's burns through the real physics, the oil gone
// at a restart, and the overlay's buttons.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/physics/particle_emitter.h"
#include "siege/defenders/crossbow.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/scene/spider_templates.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

class PurchasesTest : public ::testing::Test {
protected:
    PurchasesTest() { s.BeginMatch(); }

    int Gold() { return s.Fields()["gold"].get<int>(); }
    // Pays the difference through the controller's own reward call, which adds its argument to the
    // gold. It works downwards too: from 20 to 9 it passes -11.
    void SetGold(int gold) { s.controller->SpiderDied(gold - Gold()); }
    UpgradeZone& Zone(int side) {
        return *s.tower->GetUpgradeZone(side)->GetComponent<UpgradeZone>();
    }
    // Reads one number from each of the six zones. The index in the result is the side, so a
    // single comparison with All(v) checks the whole tower, and a failure shows which side
    // differs.
    std::vector<int> Each(const std::function<int(UpgradeZone&)>& read) {
        std::vector<int> out;
        for (int side = 0; side < 6; ++side) out.push_back(read(Zone(side)));
        return out;
    }
    std::vector<int> Bowmen() {
        return Each([](UpgradeZone& z) { return z.numberOfBowmen; });
    }
    std::vector<int> FireRate() {
        return Each([](UpgradeZone& z) { return z.fireRateUpgradeLevel; });
    }
    std::vector<int> Damage() {
        return Each([](UpgradeZone& z) { return z.damageUpgradeLevel; });
    }
    static std::vector<int> All(int v) { return std::vector<int>(6, v); }

    /// Turns the camera round the tower to this yaw, on its orbit, with its pitch.
    void FaceYaw(float yaw) {
        // Keeps the camera's pitch and moves it along with its turn, so that it still looks across
        // the tower's axis from 25 behind it. The 90 - yaw turns a clockwise yaw into the angle
        // the sides are measured by: at yaw 60 the camera looks along 30 degrees and stands at
        // 210, in front of side 3.
        const glm::vec3 euler = QuatToEuler(s.camera->rotation());
        s.camera->SetRotation(EulerToQuat(glm::vec3(euler.x, yaw, 0.0f)));
        s.camera->SetPosition(-25.0f * HorizontalDirection(90.0f - yaw) +
                              glm::vec3(0.0f, 47.0f, 0.0f));
    }
    float Charge() { return s.Float("timeSinceBoilingOil"); }
    UiImage* OilFill() { return s.Find("Charge")->GetComponent<UiImage>(); }
    bool OilUsable() { return s.hud->boilingOilButton->interactable; }
    // Lists the oils in child order, so back() is the latest pour. Oils already marked for
    // destruction are left out, because they remain children until a frame has run; without that
    // check a pour right after a restart would be counted together with the old one.
    std::vector<Node*> Oils() {
        std::vector<Node*> out;
        Node& controllerNode = s.controller->node();
        for (int i = 0; i < controllerNode.childCount(); ++i) {
            Node* n = controllerNode.child(i).get();
            if (n->name.find("BoilingOil") != std::string::npos && !n->destroyPending()) {
                out.push_back(n);
            }
        }
        return out;
    }

    SiegeScene s;
};

// ---- Purchases ----

TEST_F(PurchasesTest, EachPurchaseCostsItsPriceAndIsRefusedBelowIt) {
    struct Case {
        const char* name;
        std::function<void()> buy;
        int price;
        std::function<std::vector<int>()> effect;
        std::vector<int> after;
    };
    // The expected values follow from how a match starts: one bowman on each side, so a purchase
    // gives two, and upgrade levels at 0, so a purchase gives one.
    const Case cases[] = {
        {"AddBowman", [this] { s.controller->AddBowman(); }, 20, [this] { return Bowmen(); },
         All(2)},
        {"UpgradeBowmenFireRate", [this] { s.controller->UpgradeBowmenFireRate(); }, 10,
         [this] { return FireRate(); }, All(1)},
        {"UpgradeBowmenDamage", [this] { s.controller->UpgradeBowmenDamage(); }, 10,
         [this] { return Damage(); }, All(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.controller->Restart();
        const std::vector<int> before = c.effect();
        // One gold short must change nothing, neither the gold nor a zone. The exact price below
        // must be enough and leave 0, so the pair pins the comparison at its edge.
        SetGold(c.price - 1);
        c.buy();
        EXPECT_EQ(Gold(), c.price - 1);
        EXPECT_EQ(s.hud->goldText->text, std::to_string(c.price - 1));
        EXPECT_EQ(c.effect(), before);

        SetGold(c.price);
        c.buy();
        EXPECT_EQ(Gold(), 0);
        EXPECT_EQ(s.hud->goldText->text, "0");
        EXPECT_EQ(c.effect(), c.after);
    }
}

// 25 - 20 leaves 5, half the price of an upgrade, so the second purchase has to be refused without
// touching the gold or the levels.
TEST_F(PurchasesTest, TwentyFiveGoldBuyABowmanAndLeaveTooLittleForAnUpgrade) {
    ASSERT_EQ(Bowmen(), All(1));
    SetGold(25);
    s.controller->AddBowman();
    EXPECT_EQ(Gold(), 5);
    EXPECT_EQ(s.hud->goldText->text, "5");
    EXPECT_EQ(Bowmen(), All(2));
    EXPECT_EQ(Each([](UpgradeZone& z) { return z.numberOfSpearmen; }), All(1));
    s.controller->UpgradeBowmenFireRate();
    EXPECT_EQ(Gold(), 5);
    EXPECT_EQ(FireRate(), All(0));
}

TEST_F(PurchasesTest, ABowmanForFullZonesIsRefusedAndTheGoldKept) {
    // Two purchases at 20 each raise every side from one bowman to three, the most a zone takes.
    SetGold(40);
    s.controller->AddBowman();
    s.controller->AddBowman();
    ASSERT_EQ(Bowmen(), All(3));
    // Exactly the price of a bowman, so the refusal that follows can only come from the full zones
    // and not from a lack of gold.
    SetGold(20);
    s.controller->AddBowman();
    EXPECT_EQ(Gold(), 20);
    EXPECT_EQ(s.hud->goldText->text, "20");
    EXPECT_EQ(Bowmen(), All(3));

    // A side that lost a bowman takes one again, for the full price once; the full ones stay
    // at three.
    SetGold(25);
    Zone(2).KillBowman(0);
    // Read after the kill, so the expectation below starts from what each side really holds. Side
    // 2 has two left and goes back to three, while the others stay at three. The price is charged
    // once, not per side: 25 - 20 = 5.
    const std::vector<int> before = Bowmen();
    s.controller->AddBowman();
    EXPECT_EQ(Gold(), 5);
    for (int side = 0; side < 6; ++side) {
        EXPECT_EQ(Bowmen()[side], before[side] <= 2 ? before[side] + 1 : 3) << side;
    }
}

TEST_F(PurchasesTest, UpgradesAddUpOnEverySideAndReachNewBowmen) {
    // Covers exactly three upgrades at 10 and one bowman at 20. The bowman is bought last, to show
    // that a new arrival leaves the levels of his zone as they were.
    SetGold(50);
    s.controller->UpgradeBowmenDamage();
    s.controller->UpgradeBowmenDamage();
    s.controller->UpgradeBowmenFireRate();
    s.controller->AddBowman();
    EXPECT_EQ(Gold(), 0);
    EXPECT_EQ(Damage(), All(2));
    EXPECT_EQ(FireRate(), All(1));
    // Purchases check neither the match state nor the clock.
    s.controller->GameOver(0);
    SetGold(10);
    s.controller->UpgradeBowmenDamage();
    EXPECT_EQ(Damage(), All(3));
}

// ---- The oil charge and its button ----

TEST_F(PurchasesTest, TheOilRechargesOverTenSecondsAndOnlyThenIsUsable) {
    // A match starts with the oil fully charged, so the first pour needs no wait.
    ASSERT_FLOAT_EQ(Charge(), 10.0f);
    ASSERT_TRUE(OilUsable());
    s.controller->SpawnBoilingOil();
    EXPECT_FLOAT_EQ(Charge(), 0.0f);
    EXPECT_FALSE(OilUsable());
    EXPECT_FLOAT_EQ(OilFill()->fillAmount, 0.0f);

    struct Step {
        float until;  // seconds since the pour
        bool usable;
    };
    float elapsed = 0.0f;
    // The times count from the pour, so each pass runs only the difference: 5, then 4.9, then 0.15
    // seconds. The last step lies slightly past 10 to leave room for the rounding of frame times.
    // The fill is a tenth of the charge, hence its tolerance is a tenth as wide.
    for (const Step& step : {Step{5.0f, false}, Step{9.9f, false}, Step{10.05f, true}}) {
        s.Run(step.until - elapsed);
        elapsed = step.until;
        SCOPED_TRACE(step.until);
        EXPECT_NEAR(Charge(), std::min(step.until, 10.0f), 0.02f);
        EXPECT_NEAR(OilFill()->fillAmount, std::min(step.until, 10.0f) / 10.0f, 0.002f);
        EXPECT_EQ(OilUsable(), step.usable);
    }
    s.Run(5.0f);
    EXPECT_FLOAT_EQ(Charge(), 10.0f);  // it stops at full
}

TEST_F(PurchasesTest, APourWhileChargingStillPoursAndStartsTheChargeAgain) {
    s.controller->SpawnBoilingOil();
    s.Run(4.0f);
    // The controller itself doesn't ask whether the oil is charged. What holds a player back is
    // the button being not interactable, which the next test covers.
    s.controller->SpawnBoilingOil();
    EXPECT_FLOAT_EQ(Charge(), 0.0f);
    EXPECT_FALSE(OilUsable());
    EXPECT_EQ(Oils().size(), 2u);  // the earlier one pours on untracked
    EXPECT_EQ(s.Fields()["boilingOil"], Oils().back()->path());
}

TEST_F(PurchasesTest, AnUnchargedOilButtonCannotBePressed) {
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("BoilingOilButton"));
    s.Frames(3);
    ASSERT_EQ(Oils().size(), 1u);
    // The press reports true again although the button is uncharged, so its result says nothing
    // about a pour. Only the number of oils does.
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("BoilingOilButton"));
    s.Frames(3);
    EXPECT_EQ(Oils().size(), 1u);
}

TEST_F(PurchasesTest, WhereAPressReachesTheOilButtonIsItsCircleAndAFingerTherePours) {
    // Its node follows the face in view; its circle stays in the corner, where it is pressed.
    const std::optional<glm::vec2> at = s.scene.Get<Overlay>().PressPoint("BoilingOilButton");
    ASSERT_TRUE(at.has_value());
    const Rect circle = s.Find("OilSlot")->GetComponent<UiRect>()->rect();
    EXPECT_TRUE(circle.Contains(*at));
    Input& input = s.scene.Get<Input>();
    input.PushTouch(0, TouchPhase::Began, *at + glm::vec2(0.4f, -0.3f));  // a finger, not a float
    s.Frames(1);
    // The finger goes down in one frame and lifts in the next at the same spot, which makes a
    // complete tap.
    input.PushTouch(0, TouchPhase::Ended, *at + glm::vec2(0.4f, -0.3f));
    s.Frames(2);
    EXPECT_EQ(Oils().size(), 1u);
    // Where its node stands, mid-screen, a finger pours nothing.
    const glm::vec2 node(s.hud->boilingOilButton->node().GetComponent<UiRect>()->worldPosition());
    EXPECT_FALSE(circle.Contains(node));
    EXPECT_FALSE(s.scene.Get<Overlay>().IsPointOverOverlay(node));
}
// ---- The face in view ----

TEST(SideFacingYaw, EachSixtyDegreesTurnedBringsTheNextLowerSide) {
    struct Case {
        float yaw;
        int side;
    };
    // The camera at yaw y stands at angle 270 - y, and the side whose middle, 60n + 30, is nearest
    // is in view. Yaw 240 gives 30 degrees, side 0; yaw 300 gives -30, the same as 330, side 5. On
    // an edge the face of the higher yaw wins: 29.9 is still side 4, 30 is side 3. Yaws outside 0
    // to 360 wrap, so -30 acts as 330 and 390 as 30.
    const Case cases[] = {
        {0.0f, 4},   {60.0f, 3},  {120.0f, 2}, {180.0f, 1}, {240.0f, 0}, {300.0f, 5},
        {29.9f, 4},  {30.0f, 3},  {90.0f, 2},  {150.0f, 1}, {210.0f, 0}, {270.0f, 5},
        {330.0f, 4}, {359.9f, 4}, {269.9f, 0}, {330.1f, 4}, {-30.0f, 4}, {390.0f, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(SideFacingYaw(c.yaw), c.side) << c.yaw;
}

TEST_F(PurchasesTest, OilPoursOverTheFaceInViewAndItsButtonFloatsBesideIt) {
    struct Case {
        float yaw;
        int side;
    };
    // Several yaws lie off the middle of their face, since the oil must snap to the side and not
    // follow the yaw: 100 pours over side 2, whose middle is faced at 120. The yaw is set through
    // a quaternion, so 30.5 stays clear of the edge at 30, where rounding could tip it either way.
    for (const Case& c : {Case{0.0f, 4}, Case{29.9f, 4}, Case{30.5f, 3}, Case{100.0f, 2},
                          Case{185.0f, 1}, Case{255.0f, 0}, Case{300.0f, 5}}) {
        SCOPED_TRACE(c.yaw);
        s.controller->Restart();
        FaceYaw(c.yaw);
        s.controller->SpawnBoilingOil();
        ASSERT_EQ(Oils().size(), 1u);
        Node* oil = Oils()[0];
        const glm::vec3 d = SideDirection(c.side);
        EXPECT_NEAR(glm::distance(oil->position(), 8.0f * d + glm::vec3(0, 23.7f, 0)), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(oil->forward(), d), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(oil->up(), kWorldUp), 0.0f, 1e-5f);
        EXPECT_EQ(s.Fields()["boilingOil"], oil->path());

        // The button: over the point at the top of the face, 25 degrees past its middle.
        s.Frames(1);
        // The middle of side n is at 60n + 30 degrees, so 25 past it is 60n + 55; for side 4 that
        // is 295.
        const glm::vec3 beside =
            8.0f * HorizontalDirection(60.0f * static_cast<float>(c.side) + 55.0f) +
            glm::vec3(0, 25, 0);
        const glm::vec3 expected = s.camera->GetComponent<Camera>()->WorldToScreenPoint(beside);
        UiRect* button = s.hud->boilingOilButton->node().GetComponent<UiRect>();
        EXPECT_NEAR(button->worldPosition().x, expected.x, 0.05f);
        EXPECT_NEAR(button->worldPosition().y, expected.y, 0.05f);
        // The button keeps the depth of the projected point as well as its place on the screen.
        EXPECT_NEAR(button->positionZ, expected.z, 1e-3f);
    }
}

// ---- The oil itself ----

TEST_F(PurchasesTest, TheOilTemplateBurnsOnlySpidersAndRemovesItself) {
    s.controller->SpawnBoilingOil();
    Node* oil = Oils().at(0);
    EXPECT_EQ(oil->name.find("BoilingOil"), 0u);
    ParticleEmitter* emitter = oil->GetComponent<ParticleEmitter>();
    ASSERT_NE(emitter, nullptr);
    EXPECT_TRUE(emitter->collide);
    EXPECT_EQ(emitter->collisionMask, LayerMask({"Spiders"}));
    EXPECT_TRUE(emitter->sendCollisionReports);
    s.Run(1.0f);
    EXPECT_GT(emitter->particleCount(), 0);
    // By 11 seconds after the pour the oil has removed itself, and the controller's record of it
    // has to read null by then, not name a node that is gone.
    s.Run(10.0f);
    EXPECT_TRUE(Oils().empty());
    EXPECT_TRUE(s.Fields()["boilingOil"].is_null());
}

class OilBurnTest : public PurchasesTest {
protected:
    // The base constructor has already begun the match, so the crossbows are there to be switched
    // off. One created later, as by buying a bowman, would not be covered.
    OilBurnTest() {
        // Only the oil may hurt the test's spider: no bolts from the crossbows.
        s.scene.ForEachNode([](Node& n) {
            if (n.GetComponent<Crossbow>()) n.SetActive(false);
        });
    }
    /// A boss standing still on side 4's face below the pour point, unknown to the manager.
    Spider* StandingBoss(float height) {
        // Side 4 is the face in view at yaw 0. The burn tests pour without turning the camera, so
        // they rely on the match starting with that face in view.
        return s.StandingSpider(SpiderKind::Boss, 4, height, 8.3f);
    }
    /// Health lost in each frame for `seconds`.
    std::multiset<float> LossesPerFrame(Spider& spider, float seconds) {
        // A multiset keeps repeated values, so a test can count the frames with a given loss.
        // Frames without contact go in as 0; three seconds give about 180 entries.
        std::multiset<float> losses;
        for (float t = 0.0f; t < seconds; t += kFrame) {
            const float before = spider.health;
            s.Frames(1);
            losses.insert(before - spider.health);
        }
        return losses;
    }
};

TEST_F(OilBurnTest, EachPourBurnsHalfAPointPerFrameOfContact) {
    Spider* boss = StandingBoss(18.0f);
    const float start = boss->health;
    s.controller->SpawnBoilingOil();
    const std::multiset<float> losses = LossesPerFrame(*boss, 3.0f);
    EXPECT_LT(boss->health, start);
    // However many drops hit in one frame, one oil takes half a point at most. Comparing floats
    // exactly works because halves are exact in binary. The check on the total above is needed
    // too, as a boss that was not hit at all would pass this loop.
    for (float loss : losses) EXPECT_TRUE(loss == 0.0f || loss == 0.5f) << loss;
}

TEST_F(OilBurnTest, TwoPoursAtOnceBurnUpToAPointPerFrame) {
    Spider* boss = StandingBoss(18.0f);
    s.controller->SpawnBoilingOil();
    s.controller->SpawnBoilingOil();
    const std::multiset<float> losses = LossesPerFrame(*boss, 3.0f);
    for (float loss : losses) EXPECT_TRUE(loss == 0.0f || loss == 0.5f || loss == 1.0f) << loss;
    // The limit holds for each oil separately, so two of them touching the boss in the same frame
    // take 0.5 + 0.5. Without this count the test would also pass if the second oil did nothing.
    EXPECT_GT(losses.count(1.0f), 0u);
}

TEST_F(PurchasesTest, ARestartTakesTheLatestOilAwayAtOnceAndRefillsTheButton) {
    s.controller->SpawnBoilingOil();
    s.Run(1.0f);
    Node* oil = Oils().at(0);
    ParticleEmitter* emitter = oil->GetComponent<ParticleEmitter>();
    ASSERT_GT(emitter->particleCount(), 0);
    s.controller->Restart();
    // The node lives on until a frame has run, so the particles have to be cleared by the restart
    // itself. This is also why oil and emitter may still be read here; after the frame below they
    // must not be used.
    EXPECT_EQ(emitter->particleCount(), 0);
    EXPECT_TRUE(oil->destroyPending());
    EXPECT_FLOAT_EQ(Charge(), 10.0f);
    EXPECT_TRUE(OilUsable());
    EXPECT_FLOAT_EQ(OilFill()->fillAmount, 1.0f);
    s.Frames(1);
    EXPECT_TRUE(Oils().empty());
}

// ---- The overlay's buttons ----

TEST_F(PurchasesTest, TheUpgradesPanelsButtonsMakeThePurchases) {
    s.hud->ShowUpgrades();
    // Pays for the three presses exactly, 20 + 10 + 10, so a press that did nothing would leave
    // gold over.
    SetGold(40);
    s.Frames(1);  // the cards see the gold
    Overlay& overlay = s.scene.Get<Overlay>();
    for (const char* button : {"BuyBowmanButton", "BuyFireRateButton", "BuyDamageButton"}) {
        ASSERT_TRUE(overlay.PressButtonByName(button)) << button;
        s.Frames(3);
    }
    EXPECT_EQ(Gold(), 0);
    EXPECT_EQ(Bowmen(), All(2));
    EXPECT_EQ(FireRate(), All(1));
    EXPECT_EQ(Damage(), All(1));
    // Two of the three places on each side are taken now, so the card still offers a further
    // bowman even though the gold is down to 0.
    EXPECT_EQ(s.Find("BuyBowmanButton")->GetComponentInChildren<UiText>()->text, "Another bowman");
}

}  // namespace
}  // namespace hk::siege
