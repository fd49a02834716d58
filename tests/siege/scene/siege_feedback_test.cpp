// The siege's feedback leaves the rules alone: a hurt spider flashes while its fields stay the
// rules' own; a kill leaves a puff of dust and its pay floating up, both gone soon, and the
// match's own random draws as they would have been; a pour shakes the picture (not behind a
// stopped clock) and splashes for looks only; a purchase makes its card and the gold pulse; and
// where vibration is on a purchase, a pour, a fallen bowman and the game over are felt.

#include <gtest/gtest.h>

#include <string>

#include "common/settings/settings.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/physics/particle_emitter.h"
#include "platform/render/hit_flash.h"
#include "platform/services/haptics.h"
#include "platform/ui/camera_shake.h"
#include "platform/ui/floating_label.h"
#include "platform/ui/ui_pulse.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/scene/siege_feedback.h"
#include "siege/scene/spider_templates.h"
#include "siege/scene/tuning.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

class SiegeFeedbackTest : public ::testing::Test {
protected:
    SiegeFeedbackTest() { s.BeginMatch(); }
    /// A real spider of the normal kind on the face in view.
    Spider* PlaceSpider(float height) { return s.StandingSpider(SpiderKind::Normal, 4, height); }
    int Count(const char* name) {
        int n = 0;
        s.scene.ForEachNode([&](Node& node) { n += node.name == name && !node.destroyPending(); });
        return n;
    }

    SiegeScene s{11, "feedback.json"};
};

TEST_F(SiegeFeedbackTest, AHurtSpiderFlashesAndKeepsTheRulesFields) {
    Spider* spider = PlaceSpider(10.0f);
    HitFlash* flash = spider->node().GetComponent<HitFlash>();
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->remaining(), 0.0f);
    const float before = spider->health;
    spider->ReceiveDamage(1.0f, false);
    s.Frames(1);
    EXPECT_GT(flash->remaining(), 0.0f);
    EXPECT_FLOAT_EQ(spider->health, before - 1.0f);
    EXPECT_TRUE(spider->isAlive);
    s.Run(0.5f);
    EXPECT_EQ(flash->remaining(), 0.0f) << "an instant, then dark again";
}

TEST_F(SiegeFeedbackTest, AKillLeavesAPuffAndItsPayFloatingUpThenBothGo) {
    Spider* spider = PlaceSpider(10.0f);
    const int puffs = Count("DeathPuff");
    spider->KilledBySpear();
    s.Frames(2);
    EXPECT_EQ(Count("DeathPuff"), puffs + 1);
    Node* label = s.Find("FloatingLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetComponent<UiText>()->text, "+3") << "a normal spider pays 3";
    EXPECT_EQ(label->parent()->name, "InformationPanel") << "under the panels";
    s.Run(2.0f);
    EXPECT_EQ(Count("DeathPuff"), puffs);
    EXPECT_EQ(Count("FloatingLabel"), 0);
}

TEST(SiegeFeedback, TheMomentsToFeelPulseWhereVibrationIsOnAndNowhereElse) {
    for (const bool vibration : {true, false}) {
        SCOPED_TRACE(vibration ? "vibration on" : "vibration off");
        SiegeScene s(11, vibration ? "feel-on.json" : "feel-off.json");
        s.scene.Get<common::Settings>().SetVibration(vibration);
        s.BeginMatch();
        s.Frames(2);
        const std::vector<float>& felt = s.scene.Get<Haptics>().requested();
        auto feltSince = [&](size_t before) {
            return std::vector<float>(felt.begin() + static_cast<std::ptrdiff_t>(before),
                                      felt.end());
        };
        auto expect = [&](size_t before, float pulse, const char* what) {
            EXPECT_EQ(feltSince(before),
                      vibration ? std::vector<float>{pulse} : std::vector<float>{})
                << what;
        };
        ASSERT_TRUE(felt.empty()) << "nothing before the first moment";

        size_t before = felt.size();
        s.controller->SpiderDied(100);
        s.controller->AddBowman();
        s.Frames(2);
        expect(before, tuning::kPurchasePulse, "a purchase");

        before = felt.size();
        s.controller->SpawnBoilingOil();
        s.Frames(2);
        expect(before, tuning::kPourPulse, "a pour of oil");

        before = felt.size();
        s.tower->GetUpgradeZone(4)->GetComponent<UpgradeZone>()->KillBowman(0);
        s.Frames(2);
        expect(before, tuning::kDefenderLostPulse, "a fallen bowman");

        before = felt.size();
        s.controller->GameOver(0);
        s.Frames(2);
        expect(before, tuning::kGameOverPulse, "the game over");
        s.Frames(30);
        EXPECT_EQ(feltSince(before).size(), vibration ? 1u : 0u) << "once for a game over";
    }
}

TEST(SiegeFeedback, AKillsPuffLeavesTheMatchsOwnDrawsAlone) {
    // The same match twice; in one a spider dies with its puff: the next draw of the match's
    // own generator is the same in both.
    float next[2] = {0.0f, 0.0f};
    for (int run = 0; run < 2; ++run) {
        SiegeScene s(13, "draws.json");
        s.UseLightSpiders();
        s.BeginMatch();
        NodeHandle spider = s.scene.CreateNode("Spider", s.spiders->child(4));
        spider->AddComponent<Spider>();
        spider->AddComponent<SpiderWounds>();
        s.Frames(1);
        if (run == 1) spider->GetComponent<Spider>()->isAlive = false;  // its puff goes up
        s.Frames(30);
        next[run] = s.scene.random().Value();
    }
    EXPECT_EQ(next[0], next[1]);
}

TEST_F(SiegeFeedbackTest, APourShakesThePictureAndSplashesForLooksOnly) {
    CameraShake* shake = s.camera->GetComponent<CameraShake>();
    ASSERT_NE(shake, nullptr);
    const glm::vec3 camera = s.CameraPosition();
    s.controller->SpawnBoilingOil();
    s.Frames(1);
    EXPECT_GT(shake->remaining(), 0.0f);
    EXPECT_EQ(s.CameraPosition(), camera) << "the camera itself stays";
    s.hud->ShowPause();
    s.Frames(1);
    EXPECT_LT(glm::length(shake->offset()), 1e-4f) << "no shaking behind the pause panel";

    Node* oil = s.scene.Find("BoilingOil").get();
    ASSERT_NE(oil, nullptr);
    for (const char* part : {"OilSplash", "OilSteam"}) {
        Node* n = oil->FindChild(part).get();
        ASSERT_NE(n, nullptr) << part;
        const ParticleEmitter* e = n->GetComponent<ParticleEmitter>();
        EXPECT_TRUE(e->cosmetic) << part;
        EXPECT_FALSE(e->collide) << part << " touches no spider";
    }
}

TEST_F(SiegeFeedbackTest, APurchasePulsesItsCardAndTheGold) {
    s.hud->ShowUpgrades();
    s.controller->SpiderDied(10);
    s.Frames(1);
    UiPulse* card = s.Get<UiPulse>("BuyFireRateButton");
    UiPulse* gold = s.Get<UiPulse>("GoldText");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(gold, nullptr);
    EXPECT_FALSE(card->pulsing());
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("BuyFireRateButton"));
    s.Frames(3);
    EXPECT_TRUE(card->pulsing()) << "behind the stopped clock too";
    EXPECT_TRUE(gold->pulsing());
    EXPECT_FALSE(s.Get<UiPulse>("BuyDamageButton")->pulsing());
}

}  // namespace
}  // namespace hk::siege
