// The siege's first-time hints in a real match: each comes at its moment (play begins; a spider
// climbs the face in view; the gold pays for an upgrade; the oil is hot and a spider is halfway
// up; a defender falls) and goes when the player does what it teaches, or after its time; the
// clock never stops for one and a tap on the card reaches the spider under it; a game over takes
// a shown hint down unremembered; what has been seen stays seen in the next scene, until "Show
// hints again".

#include <gtest/gtest.h>

#include <string>

#include "common/hud/first_hints.h"
#include "platform/core/math.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/hud/siege_hints.h"
#include "siege/scene/tuning.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

namespace st = tuning;

class SiegeHintsTest : public ::testing::Test {
protected:
    explicit SiegeHintsTest(const char* store = "siege-hints.json") : s(7, store) {
        s.UseLightSpiders();  // they stay on the ground, where no hint counts them
        s.BeginMatch();
        s.Frames(2);
    }

    common::FirstHints& Hints() { return *s.Get<common::FirstHints>("FirstHints"); }
    std::string Card() {
        Node* card = s.Find("HintCard");
        return card && IsShown(*card) ? s.Get<UiText>("HintText")->text : "";
    }
    float Stored(const char* key) { return s.prefs.GetFloat(key, -1.0f); }
    int FaceInView() { return SideFacingYaw(Yaw(s.camera->rotation())); }
    glm::vec2 ScreenPointOf(const Node& n) {
        const glm::vec3 v = Camera::main(s.scene)->WorldToScreenPoint(SpiderAimPoint(n));
        return glm::vec2(v.x, v.y);
    }
    void Tap(glm::vec2 at) {
        Input& input = s.scene.Get<Input>();
        input.PushTouch(0, TouchPhase::Began, at);
        s.Frames(1);
        input.PushTouch(0, TouchPhase::Ended, at);
        s.Frames(1);
    }
    void Drag(glm::vec2 from, glm::vec2 by) {
        Input& input = s.scene.Get<Input>();
        input.PushTouch(0, TouchPhase::Began, from);
        s.Frames(1);
        for (int i = 1; i <= 10; ++i) {
            input.PushTouch(0, TouchPhase::Moved, from + by * (static_cast<float>(i) / 10.0f));
            s.Frames(1);
        }
        input.PushTouch(0, TouchPhase::Ended, from + by);
        s.Frames(1);
    }

    SiegeScene s;
};

TEST_F(SiegeHintsTest, EachComesAtItsMomentAndGoesOnceItsLessonIsLearnt) {
    EXPECT_EQ(Card(), "Drag to turn round the tower. Pinch to zoom.");
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 1.0f) << "a hint never stops the clock";
    s.Run(3.0f);
    EXPECT_EQ(Stored("Hint.Siege.Turn"), -1.0f);
    Drag({960, 400}, {120, 0});  // 60 degrees round
    EXPECT_EQ(Card(), "");
    EXPECT_EQ(Stored("Hint.Siege.Turn"), 1.0f);

    // A spider climbs the face in view, halfway up with the oil hot: marking, then the oil.
    Spider* spider = s.StandingSpider(SpiderKind::Big, FaceInView(), 0.0f);
    s.Run(st::kHintGapSeconds + 0.1f);
    EXPECT_EQ(Card(), "Tap a spider to mark it for your bowmen.");
    Tap(ScreenPointOf(spider->node()));
    ASSERT_FALSE(s.controller->targets[spider->side].empty()) << "the tap marked it";
    EXPECT_EQ(Stored("Hint.Siege.Mark"), 1.0f);
    s.Run(st::kHintGapSeconds + 0.1f);
    EXPECT_EQ(Card(), "Tap Oil to pour boiling oil down the face in view.");
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("BoilingOilButton"));
    s.Frames(3);
    EXPECT_EQ(Card(), "");
    EXPECT_EQ(Stored("Hint.Siege.Oil"), 1.0f);

    // Gold enough for an upgrade: the Upgrades panel is the lesson.
    s.controller->SpiderDied(10);
    s.Run(st::kHintGapSeconds + 0.1f);
    EXPECT_EQ(Card(), "Kills pay gold: tap Upgrades for bowmen and better bows.");
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("UpgradesButton"));
    s.Frames(3);
    EXPECT_EQ(Stored("Hint.Siege.Gold"), 1.0f);
    s.hud->HideUpgrades();

    // A defender falls: fear rises; nothing to do but read it, so it goes after its time.
    s.tower->GetUpgradeZone(2)->GetComponent<UpgradeZone>()->KillBowman(0);
    s.Run(st::kHintGapSeconds + 0.1f);
    EXPECT_EQ(Card(), "A defender fell, so the princess's fear rises.");
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 1.0f);
    s.Run(st::kHintSeconds);
    EXPECT_EQ(Card(), "");
    EXPECT_EQ(Stored("Hint.Siege.Fear"), 1.0f);
}

TEST_F(SiegeHintsTest, ATapOnTheCardReachesTheSpiderBelowIt) {
    ASSERT_NE(Card(), "");
    // A spider climbing the face in view, and the card moved down over it (the card stands over
    // the tower's top, where the spiders that reach it come).
    Spider* spider = s.StandingSpider(SpiderKind::Big, FaceInView(), 0.0f);
    const glm::vec2 at = ScreenPointOf(spider->node());
    UiRect* card = s.Get<UiRect>("HintCard");
    const Rect text = s.Get<UiRect>("HintText")->rect();
    card->anchoredPosition += glm::vec2(at.x - text.center().x, at.y - text.center().y);
    s.Frames(1);
    ASSERT_TRUE(s.Get<UiRect>("HintText")->rect().Contains(at));
    ASSERT_NE(Card(), "");
    EXPECT_FALSE(s.scene.Get<Overlay>().IsPointOverOverlay(at));
    Tap(at);
    EXPECT_FALSE(s.controller->targets[spider->side].empty()) << "the tap marked it";
    EXPECT_EQ(Card(), "Drag to turn round the tower. Pinch to zoom.")
        << "the hint stays: a tap is no lesson in turning";
}

TEST_F(SiegeHintsTest, AGameOverTakesAShownHintDownUnremembered) {
    ASSERT_NE(Card(), "");
    s.controller->GameOver(0);
    s.Frames(2);
    EXPECT_EQ(Card(), "");
    EXPECT_EQ(Stored("Hint.Siege.Turn"), -1.0f);
    s.Frames(40);  // the panel's buttons take taps after half a second
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("RestartButton"));
    s.Frames(4);
    EXPECT_EQ(Card(), "Drag to turn round the tower. Pinch to zoom.") << "it comes again";
}

TEST(SiegeHints, WhatIsSeenStaysSeenUntilShowHintsAgain) {
    {
        SiegeScene first(7, "siege-hints-seen.json");
        first.BeginMatch();
        first.Frames(2);
        ASSERT_TRUE(first.scene.Get<Overlay>().PressButtonByName("HintCloseButton"));
        first.Frames(3);
        EXPECT_EQ(first.prefs.GetFloat("Hint.Siege.Turn"), 1.0f);
        // The others seen on other days.
        for (const char* key :
             {"Hint.Siege.Mark", "Hint.Siege.Gold", "Hint.Siege.Oil", "Hint.Siege.Fear"}) {
            first.prefs.SetFloat(key, 1.0f);
        }
    }
    SiegeScene next(7, "siege-hints-seen.json");
    next.BeginMatch();
    next.Frames(2);
    Node* card = next.Find("HintCard");
    EXPECT_FALSE(IsShown(*card));
    common::ShowHintsAgain(next.scene);
    next.Frames(2);
    EXPECT_TRUE(IsShown(*card));
    EXPECT_EQ(next.Get<UiText>("HintText")->text, "Drag to turn round the tower. Pinch to zoom.");
}

TEST(SiegeHints, WhatThePlayerDidWhileAHintWasSeenIsNoLessonOnceItIsBroughtBack) {
    // With every hint seen (nothing watched), and with one still to come (the rest watched).
    for (const bool fearSeen : {true, false}) {
        SCOPED_TRACE(fearSeen ? "every hint seen" : "the fear hint still to come");
        const std::string file = fearSeen ? "siege-hints-again.json" : "siege-hints-again-2.json";
        {
            Preferences store(ScratchDir() / file);
            for (const char* key : {"Hint.Siege.Mark", "Hint.Siege.Gold", "Hint.Siege.Oil"}) {
                store.SetFloat(key, 1.0f);
            }
            if (fearSeen) store.SetFloat("Hint.Siege.Fear", 1.0f);
        }
        SiegeScene s(7, file);
        s.BeginMatch();
        s.Frames(2);
        ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("HintCloseButton"));
        s.Frames(3);
        Input& input = s.scene.Get<Input>();
        input.PushTouch(0, TouchPhase::Began, {960, 400});
        s.Frames(1);
        for (int i = 1; i <= 10; ++i) {
            input.PushTouch(0, TouchPhase::Moved, {960.0f + 15.0f * static_cast<float>(i), 400.0f});
            s.Frames(1);
        }
        input.PushTouch(0, TouchPhase::Ended, {1110, 400});
        s.Frames(2);  // 75 degrees round

        common::ShowHintsAgain(s.scene);
        s.Run(1.5f);
        Node* card = s.Find("HintCard");
        EXPECT_TRUE(IsShown(*card));
        EXPECT_EQ(s.Get<UiText>("HintText")->text, "Drag to turn round the tower. Pinch to zoom.");
        EXPECT_EQ(s.prefs.GetFloat("Hint.Siege.Turn"), 0.0f);
    }
}

}  // namespace
}  // namespace hk::siege
