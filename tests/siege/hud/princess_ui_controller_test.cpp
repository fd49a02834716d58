// The HUD: panels with their clock settings, the menu's gates in real time, the counters (gold,
// clock, best time, fear, oil charge) and the reset for a new match.

#include "siege/hud/princess_ui_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/host/scene_run.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

// Checks the hud by calling its methods directly and reading back panels, texts, button state and
// the scene clock. The fixture begins a match first, so the menu's gates are open and the clock
// can run. Panels and clock are tied together: showing one slows time to 0.0001 and hiding it sets
// 1 again, which is why many tests check both. Where the controller, the gates or touch input take
// part, frames have to run before the result can be read.
class HudTest : public ::testing::Test {
protected:
    HudTest() { s.BeginMatch(); }
    // Reads the node's own switch, not its parents', so a panel's state is checked by itself.
    bool Active(const char* name) { return s.Find(name)->activeSelf(); }
    float TimeScale() { return s.scene.clock().timeScale; }
    UiImage* OilFill() { return s.Find("Charge")->GetComponent<UiImage>(); }
    SiegeScene s;
};

TEST_F(HudTest, EveryPanelButTheWarningSetsTheClock) {
    struct Case {
        const char* name;
        // Holds a pointer to a member function, which std::function calls with the hud as its
        // first argument.
        std::function<void(PrincessUIController&)> op;
        const char* panel;
        bool shown;
        float timeScale;
    };
    using H = PrincessUIController;
    const Case cases[] = {
        {"ShowInstructions", &H::ShowInstructions, "InstructionsPanel", true, 0.0001f},
        {"HideInstructions", &H::HideInstructions, "InstructionsPanel", false, 1.0f},
        {"ShowGameOver", &H::ShowGameOver, "GameOverPanel", true, 0.0001f},
        {"HideGameOver", &H::HideGameOver, "GameOverPanel", false, 1.0f},
        {"ShowPause", &H::ShowPause, "PausePanel", true, 0.0001f},
        {"HidePause", &H::HidePause, "PausePanel", false, 1.0f},
        {"ShowUpgrades", &H::ShowUpgrades, "UpgradesPanel", true, 0.0001f},
        {"HideUpgrades", &H::HideUpgrades, "UpgradesPanel", false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (float startScale : {1.0f, 0.0001f}) {  // shown twice or hidden twice: the same
            // Starting from either scale shows that each call sets the clock outright and does not
            // toggle it or restore an earlier value.
            s.scene.clock().timeScale = startScale;
            c.op(*s.hud);
            EXPECT_EQ(Active(c.panel), c.shown);
            EXPECT_FLOAT_EQ(TimeScale(), c.timeScale);
        }
    }
}

TEST_F(HudTest, TheWarningFrameLeavesTheClockAlone) {
    for (float scale : {1.0f, 0.0001f}) {
        s.scene.clock().timeScale = scale;
        s.hud->ShowWarning();
        EXPECT_TRUE(Active("WarningBorder"));
        EXPECT_FLOAT_EQ(TimeScale(), scale);
        s.hud->HideWarning();
        EXPECT_FALSE(Active("WarningBorder"));
        EXPECT_FLOAT_EQ(TimeScale(), scale);
    }
}

TEST_F(HudTest, TheMenuGatesMoveInRealTimeBehindTheStoppedClock) {
    Animator* gates = s.Get<Animator>("GameMenu");
    UiRect* left = s.Get<UiRect>("LeftGate");
    ASSERT_TRUE(gates->IsInState("Open"));
    s.hud->ShowGameMenu();
    EXPECT_FLOAT_EQ(TimeScale(), 0.0001f);
    // At a scale of 0.0001 half a second advances the scene clock by only 0.00005 s, so gates
    // driven by scaled time would hardly have moved.
    s.Frames(30);  // half a second of real time: under way
    EXPECT_TRUE(gates->IsInState("Closing"));
    EXPECT_LT(left->anchoredPosition.x, 0.0f);
    s.Frames(30);
    EXPECT_TRUE(gates->IsInState("Closed"));
    EXPECT_FLOAT_EQ(left->anchoredPosition.x, 0.0f);
    EXPECT_TRUE(s.scene.Find("StartButton"));

    // A second close while closed is used up, so a later open is not undone by it.
    s.hud->ShowGameMenu();
    // These frames let the closed gates use up the second request before the opening one arrives.
    s.Frames(5);
    s.hud->HideGameMenu();
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    s.Frames(90);
    EXPECT_TRUE(gates->IsInState("Open"));
    EXPECT_LT(left->anchoredPosition.x, -1900.0f);  // off the screen
    // One more second gives a leftover close request time to show itself, if there were one.
    s.Frames(60);
    EXPECT_TRUE(gates->IsInState("Open"));
}

TEST_F(HudTest, ATapOnTheInstructionsDismissesThemAndStartsTheClock) {
    s.hud->ShowInstructions();
    Input& input = s.scene.Get<Input>();
    input.PushTouch(0, TouchPhase::Began, {300, 700});
    // Press and release are handled in separate frames, and the tap has to work although the clock
    // is all but stopped.
    s.Frames(1);
    input.PushTouch(0, TouchPhase::Ended, {300, 700});
    s.Frames(1);
    EXPECT_FALSE(Active("InstructionsPanel"));
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
}

TEST_F(HudTest, LeavingTheGameMidMatchPausesItAsThePauseButtonDoes) {
    const auto& leave = s.scene.Get<SceneRun>().onBackground;
    // Stops the test here if no handler was registered, before the call below would use an empty
    // one.
    ASSERT_TRUE(leave);
    leave();
    EXPECT_TRUE(Active("PausePanel"));
    EXPECT_FLOAT_EQ(TimeScale(), 0.0001f);
    // Back in the game, the player resumes from the pause panel.
    s.hud->HidePause();
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);

    // Behind the upgrades panel the clock is stopped already; leaving changes nothing, so
    // closing the panel still runs the clock.
    s.hud->ShowUpgrades();
    s.Frames(1);
    leave();
    EXPECT_FALSE(Active("PausePanel"));
    s.hud->HideUpgrades();
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
}

// Uses a scene of its own and not the HudTest fixture, whose constructor begins a match and so
// leaves the menu.
TEST(HudMenu, LeavingTheGameBehindTheMenuLeavesTheMenu) {
    SiegeScene s;
    s.scene.Get<SceneRun>().onBackground();
    EXPECT_FALSE(s.Find("PausePanel")->activeSelf());
    EXPECT_TRUE(s.Find("StartButton")->activeInHierarchy());
}

TEST_F(HudTest, GoldIsAPlainDecimalInteger) {
    struct Case {
        int gold;
        const char* text;
    };
    // The seven-digit amount shows that no thousands separators are put in, and the negative one
    // that the sign is kept.
    for (const Case& c : {Case{0, "0"}, Case{7, "7"}, Case{1234567, "1234567"}, Case{-5, "-5"}}) {
        s.hud->UpdateGoldAmount(c.gold);
        EXPECT_EQ(s.hud->goldText->text, c.text);
    }
}

TEST_F(HudTest, TheClockShowsMinutesAndTwoDigitSecondsWithTheFractionDropped) {
    struct Case {
        float time;
        const char* text;
    };
    // The time is cut to whole seconds before it is split: 59.999 gives 59 and so 0:59, not 1:00,
    // and 65.9 gives 65, which is 1 minute and 5 seconds. Minutes run on past an hour, so 6000
    // seconds is 100:00.
    for (const Case& c : {Case{0.0f, "0:00"}, Case{59.999f, "0:59"}, Case{60.0f, "1:00"},
                          Case{65.9f, "1:05"}, Case{725.0f, "12:05"}, Case{6000.0f, "100:00"}}) {
        s.hud->UpdateTimeAmount(c.time);
        EXPECT_EQ(s.hud->timeText->text, c.text) << c.time;
    }
}

TEST_F(HudTest, TheBestTimeShowsOnlyWhenStoredAndNotZero) {
    struct Case {
        const char* name;
        bool stored;
        float value;
        bool shown;
        const char* text;
    };
    for (const Case& c :
         {Case{"Missing", false, 0.0f, false, ""}, Case{"Zero", true, 0.0f, false, ""},
          Case{"Stored", true, 75.5f, true, "1:15"}, Case{"Long", true, 3725.2f, true, "62:05"}}) {
        SCOPED_TRACE(c.name);
        // Each case has its own scene and preferences file, so a best time stored by one cannot
        // turn up in the "Missing" case. For "Long", 3725.2 is cut to 3725, which is 62 * 60 + 5,
        // hence 62:05.
        SiegeScene fresh(7, std::string(c.name) + ".json");
        if (c.stored) fresh.prefs.SetFloat("BestTime", c.value);
        fresh.hud->UpdateBestTimeAmount();
        EXPECT_EQ(fresh.Find("BestTimeText")->activeSelf(), c.shown);
        // The label has to hide together with the value, or it would stand alone with no time
        // beside it.
        EXPECT_EQ(fresh.Find("BestTimeName")->activeSelf(), c.shown);
        if (c.shown) {
            EXPECT_EQ(fresh.hud->bestTimeText->text, c.text);
        }
    }
}

TEST_F(HudTest, TheFearSliderTakesTheValueAsItIs) {
    for (float fear : {0.0f, 0.35f, 1.0f}) {
        s.hud->UpdateFearSlider(fear);
        EXPECT_FLOAT_EQ(s.hud->fearSlider->value, fear);
    }
}

TEST_F(HudTest, TheOilButtonFillsWithTheChargeAndIsUsableOnlyOnceFull) {
    struct Case {
        bool usableBefore;
        float charge;
        bool usableAfter;
        float fill;
    };
    // The fill is the charge divided by 10, held between 0 and 1: 9.99 gives 0.999, 12 gives 1 and
    // -1 gives 0. The button turns off at exactly 0 and on from 10 upwards. Any other charge
    // leaves it as it was, so 5 gives a usable or an unusable button depending on its state
    // before.
    for (const Case& c : {Case{true, 0.0f, false, 0.0f}, Case{false, 9.99f, false, 0.999f},
                          Case{true, 5.0f, true, 0.5f}, Case{false, 5.0f, false, 0.5f},
                          Case{false, 10.0f, true, 1.0f}, Case{true, 12.0f, true, 1.0f},
                          Case{false, 12.0f, true, 1.0f}, Case{true, -1.0f, true, 0.0f},
                          Case{false, -1.0f, false, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.usableBefore << " " << c.charge);
        s.hud->boilingOilButton->interactable = c.usableBefore;
        s.hud->UpdateBoilingOilButton(c.charge);
        EXPECT_EQ(s.hud->boilingOilButton->interactable, c.usableAfter);
        EXPECT_NEAR(OilFill()->fillAmount, c.fill, 1e-5f);
    }
}

TEST_F(HudTest, TheControllerKeepsTheOilButtonFullWhileNothingIsPoured) {
    // Both values are spoiled by hand, so a single frame of the controller has to put them right.
    s.hud->boilingOilButton->interactable = false;
    OilFill()->fillAmount = 0.3f;
    s.Frames(1);
    EXPECT_TRUE(s.hud->boilingOilButton->interactable);
    EXPECT_FLOAT_EQ(OilFill()->fillAmount, 1.0f);
}

TEST_F(HudTest, ResetBringsTheDisplayBackForANewMatch) {
    // Stored before the reset, which has to read it again: 90 seconds shows as 1:30.
    s.prefs.SetFloat("BestTime", 90.0f);
    s.hud->UpdateBoilingOilButton(0.0f);
    s.hud->fearSlider->value = 0.8f;
    s.hud->ShowWarning();
    s.hud->ShowPause();
    // Pause and game over are both up with the clock slowed, so the reset must close both and
    // still end with the clock at 1.
    s.hud->ShowGameOver();
    s.hud->Reset();
    EXPECT_TRUE(s.hud->boilingOilButton->interactable);
    EXPECT_FLOAT_EQ(OilFill()->fillAmount, 1.0f);
    EXPECT_FLOAT_EQ(s.hud->fearSlider->value, 0.0f);
    EXPECT_TRUE(Active("BestTimeText"));
    EXPECT_EQ(s.hud->bestTimeText->text, "1:30");
    EXPECT_FALSE(Active("GameOverPanel"));
    EXPECT_FALSE(Active("WarningBorder"));
    EXPECT_FALSE(Active("PausePanel"));
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    EXPECT_TRUE(FieldsOf(*s.hud)["targets"].empty());
}

TEST_F(HudTest, EveryReferenceIsGivenByTheScene) {
    const auto fields = FieldsOf(*s.hud);
    for (const auto& [name, value] : fields.items()) {
        // The marker list is filled by the hud during play and is not a reference the scene hands
        // over, so it is left out of the null check.
        if (name == "targets") continue;
        EXPECT_FALSE(value.is_null()) << name;
    }
    // The oil button's charge image is its first child.
    EXPECT_EQ(s.hud->boilingOilButton->node().child(0)->name, "Charge");
}

}  // namespace
}  // namespace hk::siege
