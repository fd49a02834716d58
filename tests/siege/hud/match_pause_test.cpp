// The ways into the siege's pause besides its button: a touch on the advert's banner mid-match
// (on a phone, as a finger makes it), the question it asks and its two answers, the return from
// the advertised mode, the platform's Back in every state of a match, and the menu's Quit where
// the platform cannot quit.

#include "siege/hud/match_pause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/scene_switch.h"
#include "platform/host/scene_run.h"
#include "platform/services/house_ads.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

// A phone held upright, laid out at its density.
Screen Phone() {
    Screen screen(1080, 2340, 2.625f);
    screen.dpi = 403.0f;
    return screen;
}

// Every test starts 30 frames into a running match on the phone's screen. The screen is set before
// the match begins, so the rectangles the tests read and touch belong to that one layout.
class MatchPauseTest : public ::testing::Test {
protected:
    MatchPauseTest() {
        s.scene.Get<Input>().SetScreen(Phone());
        s.BeginMatch();
        s.Frames(30);
        pause = s.Get<MatchPause>("Overlay");
    }

    // A node that does not exist counts as not shown, so a misspelt name would pass an
    // EXPECT_FALSE unnoticed. It asks only whether the node is active, not whether it is drawn.
    bool Shown(const char* name) {
        Node* n = s.Find(name);
        return n && n->activeInHierarchy();
    }
    Rect RectOf(const char* name) { return s.Find(name)->GetComponent<UiRect>()->rect(); }
    std::string Title() { return pause->title->text; }
    SceneSwitch& Switch() { return s.scene.Get<SceneSwitch>(); }

    /// One finger down at the first point, moved through the others a frame each, lifted at the
    /// last.
    void Touch(const std::vector<glm::vec2>& path) {
        // The path needs at least one point. With exactly one the loop is skipped and the touch is
        // a tap: down, one frame, up at the same place. A path of n points takes n + 2 frames, the
        // last two after the lift, so that the lift is read and acted on.
        Input& input = s.scene.Get<Input>();
        const int finger = input.ClaimFinger();
        input.PushTouch(finger, TouchPhase::Began, path.front());
        s.Frames(1);
        for (size_t i = 1; i < path.size(); ++i) {
            input.PushTouch(finger, TouchPhase::Moved, path[i]);
            s.Frames(1);
        }
        input.PushTouch(finger, TouchPhase::Ended, path.back());
        input.ReleaseFinger(finger);
        s.Frames(2);
    }

    SiegeScene s;
    MatchPause* pause = nullptr;
};

TEST_F(MatchPauseTest, OnlyATapOnTheBannerPausesTheMatchAndAsks) {
    const Rect banner = RectOf("AdBanner");
    // Distances beside the banner are in millimetres because they stand for a finger's real size.
    // The scale comes from the same Phone() the fixture sets, so the two must stay one screen.
    const float mm = PixelsPerMillimetre(Phone());
    // Heights grow upwards, so the banner's top is its greatest y: subtracting goes into the
    // banner, adding goes above it.
    const float top = banner.max().y;
    const float middle = banner.center().x;
    struct Case {
        const char* name;
        std::vector<glm::vec2> path;
        bool asks;
    };
    // Each refused path breaks one condition of a tap: it begins outside the banner although it
    // ends inside, it travels while down, or it lands 1.5 mm outside an edge.
    const Case cases[] = {
        {"a tap 2 px inside the banner's top", {{middle, top - 2.0f}}, true},
        {"a tap that began above the banner and ended in it",
         {{middle, top + 20.0f * mm}, {middle, top + 5.0f * mm}, {middle, top - 2.0f}},
         false},
        {"a drag along the banner",
         {{middle - 10.0f * mm, top - 10.0f}, {middle, top - 10.0f}},
         false},
        {"a tap in the band just above the banner", {{middle, top + 1.5f * mm}}, false},
        {"a tap in the band beside the banner's end",
         {{banner.min.x - 1.5f * mm, top - 2.0f}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.controller->Restart();  // the same match start each time, the clock running
        s.Frames(30);
        ASSERT_FALSE(Shown("PausePanel"));
        ASSERT_FLOAT_EQ(s.scene.clock().timeScale, 1.0f);
        const float held = s.controller->survivalTime();
        Touch(c.path);
        EXPECT_EQ(Switch().requested(), "") << "never straight to the other mode mid-match";
        EXPECT_EQ(Shown("PausePanel"), c.asks);
        EXPECT_EQ(pause->asking(), c.asks);
        if (c.asks) {
            EXPECT_EQ(Title(), "Open the zombie defence?");
            EXPECT_TRUE(Shown("OpenAdvertButton"));
            EXPECT_TRUE(Shown("ResumeButton"));
            EXPECT_FALSE(Shown("PauseMenuButton"));
            EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 0.0001f);
            // A tap runs three frames. The match clock counts the one with the finger down and the
            // one that reads the lift; the third runs at 0.0001 of normal speed and falls well
            // within the tolerance.
            EXPECT_NEAR(s.controller->survivalTime(), held + 2.0f * kFrame, 1e-3f)
                << "the match keeps its time";
            // The question is answered here so that both branches leave no pause panel for the
            // check below and the next case.
            ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("ResumeButton"));
            s.Frames(3);
        } else {
            EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 1.0f);
        }
        EXPECT_FALSE(Shown("PausePanel"));
    }
}

TEST_F(MatchPauseTest, TheQuestionsAnswersOpenTheModeKeepingTheMatchOrResume) {
    // Puts the question up directly, without a touch; true means the tap was taken.
    ASSERT_TRUE(pause->TakeAdvertTap());
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("OpenAdvertButton"));
    s.Frames(3);
    EXPECT_EQ(Switch().requested(), "zombies");
    EXPECT_EQ(Switch().kind(), SceneSwitch::Kind::OpenKeeping);
    // The switch only holds the request, and nothing here carries it out, so the test clears it
    // and then plays the return itself by calling onReturnedTo.
    Switch().Clear();

    // Back from there: the plain pause panel, the match still stopped behind it.
    ASSERT_TRUE(Switch().onReturnedTo);
    Switch().onReturnedTo();
    // No frame runs between the return and these checks, so the panel must be up as soon as the
    // callback ends.
    EXPECT_TRUE(Shown("PausePanel"));
    EXPECT_EQ(Title(), "Paused");
    EXPECT_FALSE(Shown("OpenAdvertButton"));
    EXPECT_TRUE(Shown("PauseMenuButton"));
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 0.0001f);
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("ResumeButton"));
    s.Frames(3);
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 1.0f);

    // The pause button always shows the plain panel, whatever was asked before.
    ASSERT_TRUE(pause->TakeAdvertTap());
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("ResumeButton"));
    s.Frames(3);
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("PauseButton"));
    s.Frames(3);
    EXPECT_EQ(Title(), "Paused");
    EXPECT_TRUE(Shown("PauseMenuButton"));
}

TEST_F(MatchPauseTest, BehindAStoppedClockTheBannerOpensTheModeAtOnce) {
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("UpgradesButton"));
    s.Frames(3);
    Touch({RectOf("AdBanner").center()});
    EXPECT_EQ(Switch().requested(), "zombies") << "nothing runs that a stray tap could cost";
    EXPECT_EQ(Switch().kind(), SceneSwitch::Kind::OpenKeeping);
    EXPECT_TRUE(Shown("UpgradesPanel"));
    EXPECT_FALSE(pause->asking());
}

TEST_F(MatchPauseTest, BackPausesAMatchThenGoesToTheMenu) {
    const SceneRun& run = s.scene.Get<SceneRun>();
    ASSERT_TRUE(run.backSteps && run.onBack);
    struct Case {
        const char* name;
        std::function<void()> reach;  // from a running match
        // How many times Back still acts before it would leave the game: 2 in play (pause, then
        // menu), 1 from a panel that leads straight to the menu, 0 at the menu.
        int steps;
        const char* after;  // what Back leads to: "pause" or "menu"
    };
    auto press = [this](const char* button) {
        ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName(button)) << button;
        s.Frames(3);
    };
    const Case cases[] = {
        {"in play", [] {}, 2, "pause"},
        {"the upgrades panel open", [&] { press("UpgradesButton"); }, 2, "pause"},
        {"paused", [&] { press("PauseButton"); }, 1, "menu"},
        {"asked about the advert", [&] { pause->TakeAdvertTap(); }, 1, "menu"},
        {"on the instructions", [&] { s.hud->ShowInstructions(); }, 1, "menu"},
        {"the game over", [&] { s.controller->GameOver(0); }, 1, "menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before ended paused or at the menu, so each one starts a new match, waits 90
        // frames and puts the instructions away before reaching its own state.
        s.controller->StartGame();
        s.Frames(90);
        s.hud->HideInstructions();
        s.Frames(3);
        c.reach();
        s.Frames(1);
        EXPECT_EQ(run.backSteps(), c.steps);
        run.onBack();
        s.Frames(3);
        // Made a string so that the text is compared; two plain char pointers would compare
        // addresses.
        if (std::string(c.after) == "pause") {
            EXPECT_TRUE(Shown("PausePanel"));
            EXPECT_FALSE(Shown("UpgradesPanel"));
            EXPECT_EQ(Title(), "Paused");
            EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 0.0001f);
            EXPECT_EQ(run.backSteps(), 1) << "the next Back goes to the menu";
        } else {
            s.Frames(90);  // the gates close in real time
            EXPECT_EQ(run.backSteps(), 0) << "at the menu Back leaves the game";
            EXPECT_TRUE(Shown("StartButton"));
        }
    }
    // This relies on the last case in the table ending at the menu.
    run.onBack();  // at the menu: nothing
    EXPECT_EQ(run.backSteps(), 0);
}

TEST_F(MatchPauseTest, BackClosesTheSettingsFirst) {
    const SceneRun& run = s.scene.Get<SceneRun>();
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("PauseButton"));
    s.Frames(3);
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("PauseSettingsButton"));
    s.Frames(3);
    ASSERT_TRUE(Shown("SettingsPanel"));
    // One step closes the settings and the next goes from the pause panel to the menu, so a single
    // Back must leave 1.
    EXPECT_EQ(run.backSteps(), 2);
    run.onBack();
    s.Frames(3);
    EXPECT_FALSE(Shown("SettingsPanel"));
    EXPECT_TRUE(Shown("PausePanel")) << "back on the pause panel, the match still paused";
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 0.0001f);
    EXPECT_EQ(run.backSteps(), 1);
}

TEST(MatchPause, TheMenuOffersQuitOnlyWhereThePlatformCanQuit) {
    for (const bool canQuit : {true, false}) {
        SCOPED_TRACE(canQuit);
        // Declared before the scene, which is given a pointer to it, so that it is destroyed after
        // the scene.
        Preferences prefs(ScratchDir() / "quit.json");
        Scene scene;
        scene.SetPreferences(&prefs);
        // Set before the scene is built, so the menu finds the answer whenever it asks.
        scene.Get<SceneRun>().canQuit = canQuit;
        BuildSiegeScene(scene);
        scene.Frame(kFrame);
        EXPECT_EQ(scene.Get<Overlay>().PressPoint("QuitButton").has_value(), canQuit);
        // The control for the check above: with Start pressable in both rounds, a missing Quit
        // cannot come from a menu that was never built.
        EXPECT_TRUE(scene.Get<Overlay>().PressPoint("StartButton").has_value());
    }
}

}  // namespace
}  // namespace hk::siege
