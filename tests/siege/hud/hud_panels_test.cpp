// The siege HUD's looks around its panels: the play controls put away under every panel, the
// speed button and the settings opened over the pause panel, the
// warning's notice that fades and leaves the game-over screen, the upgrade cards with levels,
// prices and what the gold cannot pay, and the game-over result with the best time.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/core/text_format.h"
#include "platform/ui/ui_pulse.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/hud/game_over_summary.h"
#include "siege/hud/upgrade_cards.h"
#include "siege/scene/tuning.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

namespace st = tuning;

// Starts a real match in a siege scene, pushes it into a state through the controller or the HUD,
// steps frames where the overlay needs them, then reads nodes, texts, colours and flags by name.
// The fixture tests share a scene that is already in a match when the test body begins. Gold is
// the main input to the upgrade card tests, and it goes through the controller so that the cards
// react as they would in play. The game-over result test builds its own scene instead, because it
// plays several matches in a row and follows the best time from one to the next.
class HudPanelsTest : public ::testing::Test {
protected:
    HudPanelsTest() { s.BeginMatch(); }
    // A name that finds no node reads the same as a hidden node, so a check that something is not
    // shown means little unless the same name is also seen shown.
    bool Shown(const char* name) {
        Node* n = s.Find(name);
        return n && IsShown(*n);
    }
    // The line is looked up under its card because the cards share child names such as "Price" and
    // "Level". Nothing is tested for null, so both names must exist.
    UiText* Text(const char* card, const char* line) {
        return s.Find(card)->FindChild(line)->GetComponent<UiText>();
    }
    UiButton* Card(const char* card) { return s.Get<UiButton>(card); }
    // Reaches an exact amount by passing the difference to SpiderDied as its reward: going from 15
    // to 20 passes 5, and a lower target passes a negative number. The frame afterwards lets the
    // cards take in the new gold.
    void SetGold(int gold) {
        s.controller->SpiderDied(gold - s.controller->goldAmount());
        s.Frames(1);
    }

    // As a member it is built before the constructor body runs, which is what lets that body call
    // BeginMatch.
    SiegeScene s{7, "hud-panels.json"};
};

TEST_F(HudPanelsTest, NoPlayControlShowsThroughAPanel) {
    struct Case {
        const char* panel;
        std::function<void(SiegeScene&)> show, hide;
    };
    const Case cases[] = {
        {"pause", [](SiegeScene& m) { m.hud->ShowPause(); },
         [](SiegeScene& m) { m.hud->HidePause(); }},
        {"upgrades", [](SiegeScene& m) { m.hud->ShowUpgrades(); },
         [](SiegeScene& m) { m.hud->HideUpgrades(); }},
        {"instructions", [](SiegeScene& m) { m.hud->ShowInstructions(); },
         [](SiegeScene& m) { m.hud->HideInstructions(); }},
        {"game over", [](SiegeScene& m) { m.controller->GameOver(0); },
         [](SiegeScene& m) { m.controller->Restart(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        ASSERT_TRUE(Shown("BoilingOilButton"));
        c.show(s);
        for (const char* control :
             {"BoilingOilButton", "OilBack", "PauseButton", "UpgradesButton", "SpeedButton"}) {
            EXPECT_FALSE(Shown(control)) << control;
        }
        EXPECT_TRUE(Shown("GoldText")) << "the counters stay over the panels";
        c.hide(s);
        EXPECT_TRUE(Shown("BoilingOilButton"));
        EXPECT_TRUE(Shown("UpgradesButton"));
    }
}

TEST_F(HudPanelsTest, TheSpeedButtonDoublesTheMatchAndAPanelHoldsItAtItsOwnPace) {
    Clock& clock = s.scene.clock();
    Overlay& overlay = s.scene.Get<Overlay>();
    auto press = [&](const char* button) {
        ASSERT_TRUE(overlay.PressButtonByName(button)) << button;
        s.Frames(3);
    };
    press("SpeedButton");
    EXPECT_EQ(clock.speed, 2);
    EXPECT_EQ(clock.FramesPerRealFrame(), 2);
    EXPECT_EQ(s.Find("SpeedButton")->FindChild("Caption")->GetComponent<UiText>()->text, "2\u00d7");
    press("PauseButton");
    EXPECT_EQ(clock.FramesPerRealFrame(), 1) << "the stopped clock is never hurried";
    press("PauseSettingsButton");
    EXPECT_TRUE(Shown("SettingsPanel"));
    EXPECT_FALSE(Shown("ResumeButton")) << "the pause panel gives way to the settings";
    press("SettingsBackButton");
    EXPECT_TRUE(Shown("ResumeButton")) << "and is there again after them";
    press("ResumeButton");
    EXPECT_EQ(clock.FramesPerRealFrame(), 2) << "the match's speed again";
    s.controller->Restart();
    EXPECT_EQ(clock.speed, 2) << "a new match keeps the player's speed";
    press("SpeedButton");
    EXPECT_EQ(clock.speed, 1);
}

TEST_F(HudPanelsTest, TheWarningNoticeSaysWhatHappenedThenFadesAndLeavesTheGameOver) {
    s.controller->DisplayWarning();
    s.Frames(1);
    ASSERT_TRUE(Shown("WarningNotice"));
    EXPECT_EQ(s.Get<UiText>("WarningText")->text, "The princess panics!");
    EXPECT_FLOAT_EQ(s.Get<UiText>("WarningText")->color.a, 1.0f);
    // Stops about halfway through the fade: the full notice time plus half the fade time, so the
    // alpha must lie strictly between 0 and 1.
    s.Run(st::kWarningNoticeSeconds + 0.5f * st::kWarningNoticeFadeSeconds);
    const float fading = s.Get<UiText>("WarningText")->color.a;
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, 1.0f);
    // Half a fade was left, so another whole one goes well past the end.
    s.Run(st::kWarningNoticeFadeSeconds);
    EXPECT_FALSE(Shown("WarningNotice"));
    EXPECT_TRUE(Shown("WarningBorder")) << "the frame stays up for the match";
    EXPECT_TRUE(s.Get<UiImage>("WarningBorder")->enabled);

    s.controller->GameOver(0);
    s.Frames(1);
    // Two separate flags: the node stays active as the match's warning state, while its image is
    // switched off so that nothing is drawn.
    EXPECT_TRUE(s.Find("WarningBorder")->activeSelf()) << "the rules' warning is untouched";
    EXPECT_FALSE(s.Get<UiImage>("WarningBorder")->enabled) << "but not drawn on the game over";

    // A new match's warning tells again.
    s.controller->Restart();
    s.Frames(1);
    s.controller->DisplayWarning();
    s.Frames(1);
    EXPECT_TRUE(Shown("WarningNotice"));
    EXPECT_TRUE(s.Get<UiImage>("WarningBorder")->enabled);
}

TEST_F(HudPanelsTest, UpgradeCardsShowWhatTheNextDoesItsPriceAndWhatTheGoldCannotPay) {
    s.hud->ShowUpgrades();
    struct Case {
        int gold;
        bool bowman, fireRate, damage;  // which cards can be bought
    };
    for (const Case& c :
         {Case{0, false, false, false}, Case{15, false, true, true}, Case{20, true, true, true}}) {
        SCOPED_TRACE(c.gold);
        SetGold(c.gold);
        EXPECT_EQ(Card("BuyBowmanButton")->interactable, c.bowman);
        EXPECT_EQ(Card("BuyFireRateButton")->interactable, c.fireRate);
        EXPECT_EQ(Card("BuyDamageButton")->interactable, c.damage);
        EXPECT_EQ(Text("BuyBowmanButton", "Price")->color,
                  c.bowman ? st::kGoldColor : st::kShortColor);
        EXPECT_EQ(Text("BuyFireRateButton", "Price")->text, "10 gold");
    }
    // What the next of each does, in the rules' numbers: a bowman shoots 1.5 times a second at
    // most at level 0 and 1.6 at level 1; an arrow hurts 1 at level 0, 1.25 at level 1.
    EXPECT_EQ(Text("BuyBowmanButton", "Level")->text, "1 → 2 bowmen a side");
    EXPECT_EQ(Text("BuyFireRateButton", "Level")->text, "1.5 → 1.6 shots/s");
    EXPECT_EQ(Text("BuyDamageButton", "Level")->text, "1 → 1.25 arrow damage");

    SetGold(100);
    s.controller->UpgradeBowmenFireRate();
    s.controller->UpgradeBowmenFireRate();
    s.controller->UpgradeBowmenDamage();
    s.controller->AddBowman();
    s.Frames(1);
    EXPECT_EQ(Text("BuyFireRateButton", "Level")->text, "1.7 → 1.8 shots/s");
    EXPECT_EQ(Text("BuyDamageButton", "Level")->text, "1.25 → 1.5 arrow damage");
    EXPECT_EQ(Text("BuyBowmanButton", "Level")->text, "2 → 3 bowmen a side");

    // A side that lost a bowman has fewer than the others.
    // (Its spearmen take up the bows first.)
    UpgradeZone* side2 = s.tower->GetUpgradeZone(2)->GetComponent<UpgradeZone>();
    for (int kill = 0; kill < 4 && side2->numberOfBowmen == 2; ++kill) {
        side2->KillBowman(0);
        s.Frames(1);
    }
    EXPECT_EQ(Text("BuyBowmanButton", "Level")->text, "1–2 → 2–3 bowmen a side");

    SetGold(100);
    s.controller->AddBowman();
    s.controller->AddBowman();
    s.Frames(1);
    EXPECT_EQ(Text("BuyBowmanButton", "Level")->text, "Every platform is full");
    EXPECT_EQ(Text("BuyBowmanButton", "Price")->text, "Full");
    EXPECT_FALSE(Card("BuyBowmanButton")->interactable) << "nothing left to buy";
}

TEST(UpgradeCardTexts, SayWhatTheNextLevelDoesInTheRulesNumbers) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {FireRateChange(0), "1.5 → 1.6 shots/s"},
        {FireRateChange(4), "1.9 → 2.0 shots/s"},
        {FireRateChange(10), "2.5 → 2.6 shots/s"},
        {DamageChange(0), "1 → 1.25 arrow damage"},
        {DamageChange(3), "1.75 → 2 arrow damage"},
        {DamageChange(10), "3.5 → 3.75 arrow damage"},
        {BowmenChange(1, 1), "1 → 2 bowmen a side"},
        {BowmenChange(0, 2), "0–2 → 1–3 bowmen a side"},
        {BowmenChange(2, 3), "2–3 → 3 bowmen a side"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

// The cards are written again only when what they show has changed: a new price still reaches
// its card, and a purchase makes its card pulse once, not on every frame after it.
TEST_F(HudPanelsTest, UpgradeCardsFollowANewPriceAndPulseOnceForAPurchase) {
    s.hud->ShowUpgrades();
    SetGold(100);
    UpgradeCards* cards = nullptr;
    s.scene.ForEachNode([&](Node& n) {
        if (!cards) cards = n.GetComponent<UpgradeCards>();
    });
    ASSERT_NE(cards, nullptr);
    s.Frames(3);
    EXPECT_EQ(Text("BuyFireRateButton", "Price")->text, "10 gold");
    cards->prices[UpgradeCards::kFireRate] = 250;
    s.Frames(1);
    EXPECT_EQ(Text("BuyFireRateButton", "Price")->text, "250 gold");
    EXPECT_EQ(Text("BuyFireRateButton", "Price")->color, st::kShortColor);
    EXPECT_FALSE(Card("BuyFireRateButton")->interactable);

    UiPulse* pulse = cards->cards[UpgradeCards::kDamage].pulse.get();
    ASSERT_NE(pulse, nullptr);
    s.Frames(60);
    EXPECT_FALSE(pulse->pulsing());
    s.controller->UpgradeBowmenDamage();
    s.Frames(1);
    EXPECT_TRUE(pulse->pulsing());
    EXPECT_EQ(Text("BuyDamageButton", "Level")->text, "1.25 → 1.5 arrow damage");
    s.Frames(60);
    EXPECT_FALSE(pulse->pulsing()) << "pulsed again with nothing bought";
}

TEST_F(HudPanelsTest, ATapAsTheGameOverPanelComesUpPressesNothingAndTheMenuClosesOverTheMatch) {
    // Seed 1's play bot, 11th game over: a tap it aimed at a spider was read the frame the
    // panel came up, on "Menu"; the gates closed over the result, the panel stayed up under
    // them and the bot pressed its covered "Play again" from then on.
    Overlay& overlay = s.scene.Get<Overlay>();
    Input& input = s.scene.Get<Input>();
    Animator* gates = s.Get<Animator>("GameMenu");
    UiButton* again = s.Get<UiButton>("RestartButton");
    auto tap = [&](glm::vec2 at) {
        input.PushTouch(0, TouchPhase::Began, at);
        s.Frames(1);
        input.PushTouch(0, TouchPhase::Ended, at);
        s.Frames(1);
    };
    s.Run(2.0f);
    s.controller->GameOver(0);
    const std::optional<glm::vec2> menu = overlay.PressPoint("GameOverMenuButton");
    ASSERT_TRUE(menu);
    tap(*menu);
    EXPECT_TRUE(s.Find("GameOverPanel")->activeSelf());
    EXPECT_TRUE(gates->IsInState("Open"));
    EXPECT_FALSE(gates->GetTrigger("CloseGates"));
    EXPECT_FALSE(again->interactable) << "its buttons show they are not ready yet";
    EXPECT_EQ(again->tint(), again->colors.disabled);

    s.Frames(30);  // half a second: the result has been seen
    EXPECT_TRUE(again->interactable);
    tap(*menu);
    // The gates close over the match: no panel is left under them.
    EXPECT_FALSE(s.Find("GameOverPanel")->activeSelf());
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 0.0001f);
    s.Frames(60);
    EXPECT_TRUE(gates->IsInState("Closed"));
    EXPECT_FALSE(overlay.PressPoint("RestartButton"));
    EXPECT_TRUE(overlay.PressPoint("StartButton"));

    // From the pause panel too.
    s.BeginMatch();
    s.hud->ShowPause();
    s.controller->BackToMenu();
    EXPECT_FALSE(s.Find("PausePanel")->activeSelf());
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 0.0001f);
}

TEST_F(HudPanelsTest, TheGameOverButtonsTakeTapsAgainWhenThePanelGoesBeforeTheyWereReady) {
    UiButton* again = s.Get<UiButton>("RestartButton");
    UiButton* menu = s.Get<UiButton>("GameOverMenuButton");
    s.controller->GameOver(0);
    s.Frames(1);
    EXPECT_FALSE(again->interactable);
    EXPECT_FALSE(menu->interactable);
    s.controller->Restart();  // before the half second is out
    s.Frames(1);
    EXPECT_TRUE(again->interactable);
    EXPECT_TRUE(menu->interactable);
    s.controller->GameOver(0);  // and the next game over waits again
    s.Frames(1);
    EXPECT_FALSE(again->interactable);
}

TEST(GameOverResult, ShowsTheTimeAndTheBestOrANewBest) {
    SiegeScene s(7, "game-over.json");  // a fresh store: no best time yet
    s.UseLightSpiders();                // they stay where they are: no match ends by itself
    struct Case {
        float seconds;
        bool newBest;
    };
    // The first match sets a best; a shorter one shows it; a longer one beats it.
    std::string best;
    // The same scene serves the three rounds, so the stored best carries over: 65 seconds sets it,
    // 20 leaves it standing, 130 replaces it.
    for (const Case& c : {Case{65.0f, true}, Case{20.0f, false}, Case{130.0f, true}}) {
        SCOPED_TRACE(c.seconds);
        s.BeginMatch();
        s.Run(c.seconds);
        s.controller->GameOver(0);
        s.Frames(1);
        // The expected text comes from the controller's own time, since stepping whole frames need
        // not land exactly on the requested seconds.
        const std::string held = ClockText(s.controller->survivalTime());
        EXPECT_EQ(s.Get<UiText>("SurvivalTime")->text, held);
        EXPECT_EQ(s.Get<UiText>("BestLine")->text, c.newBest ? "New best!" : "Best " + best);
        EXPECT_EQ(s.Get<UiText>("BestLine")->color, c.newBest ? st::kGoldColor : st::kDimTextColor);
        // Updated after the checks, so a losing round is compared with the best from before it.
        if (c.newBest) best = held;
        EXPECT_TRUE(s.Get<AudioSource>("GameOverSting")->isPlaying()) << "a short sting plays";
        // Leaves the finished match, so that the next round can begin one from the menu.
        s.controller->BackToMenu();
        s.Frames(1);
    }
}

TEST(GameOverResult, ABetterTimeAnotherGameStoredMeanwhileIsKeptAndShown) {
    SiegeScene s(7, "two-games.json");
    s.UseLightSpiders();
    Preferences other(s.prefs.File());  // another window of the game on the same device
    s.BeginMatch();
    s.Run(20.0f);
    other.StoreLarger("BestTime", 300.0f);  // it ends a long match while this one runs
    s.controller->GameOver(0);
    s.Frames(1);
    EXPECT_EQ(Preferences(s.prefs.File()).GetFloat("BestTime"), 300.0f) << "not lowered";
    EXPECT_EQ(s.prefs.GetFloat("BestTime"), 300.0f);
    EXPECT_EQ(s.Get<UiText>("BestLine")->text, "Best 5:00") << "no new best";
    EXPECT_TRUE(s.Find("BestTimeText")->activeSelf());
    EXPECT_EQ(s.Get<UiText>("BestTimeText")->text, "5:00") << "the HUD shows what is stored";
}

}  // namespace
}  // namespace hk::siege
