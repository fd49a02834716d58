// The zombie defence's pause: its button and panel stop the clock and the touch control (a drag
// under way ends there), Resume runs them again; a hidden page and the platform's Back pause a
// running match, and Back from the panel, its Siege button and the corner's go back to the siege;
// no Quit where the platform cannot quit.

#include "zombies/hud/match_pause.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/scene_switch.h"
#include "platform/host/scene_run.h"
#include "zombies/scene/zombie_scene.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

// Drives the pause from outside, through touches, named buttons and the callbacks in SceneRun, and
// reads the result from the clock, the panels and the scene switch. The fixture tests play a built
// ZombieMatch, where finger drags and the match state are at hand. The plain tests build the whole
// scene themselves, since they need its background, Back and quit settings. A requested scene
// change is read from SceneSwitch and cleared by hand between steps. The point below is the centre
// of a 1920 by 1080 screen.
const glm::vec2 kScreenMiddle{960.0f, 540.0f};

// A panel counts as up when its node is found and it and its parents are active; a missing node
// reads as down.
bool PanelUp(Scene& scene, const char* name) {
    NodeHandle n = scene.Find(name);
    return n && n->activeInHierarchy();
}

// The three frames let the press take effect before the caller looks. A failed assertion here
// leaves this helper alone, and the calling test runs on.
void PressOn(Scene& scene, const char* button) {
    ASSERT_TRUE(scene.Get<Overlay>().PressButtonByName(button)) << button;
    for (int i = 0; i < 3; ++i) scene.Frame(kDt);
}

class ZombiePauseTest : public ::testing::Test {
protected:
    ZombiePauseTest() {
        MatchSetup setup;
        setup.spawnZombies = true;
        setup.startCredits = 500;
        m.Build(setup);
        m.Frames(2);
    }

    float camAngle() { return m.state()["camAngle"].get<float>(); }
    /// A finger dragged from the centre by `by` over a few frames.
    void Drag(glm::vec2 by) {
        m.input().PushTouch(0, TouchPhase::Began, kScreenMiddle);
        m.Frame();
        // The way is covered in quarters with a frame after each, so a drag of -400 is seen at
        // -100, -200, -300 and -400 rather than as one jump.
        for (int i = 1; i <= 4; ++i) {
            m.input().PushTouch(0, TouchPhase::Moved,
                                kScreenMiddle + by * (static_cast<float>(i) / 4));
            m.Frame();
        }
        m.input().PushTouch(0, TouchPhase::Ended, kScreenMiddle + by);
        m.Frames(2);
    }

    ZombieMatch m;
};

TEST_F(ZombiePauseTest, ThePauseStopsTheClockAndTheTouchControlUntilResume) {
    const Clock& clock = m.scene.clock();
    EXPECT_EQ(clock.screenSleep, ScreenSleep::KeepAwake) << "a running match keeps it awake";
    PressOn(m.scene, "PauseButton");
    EXPECT_TRUE(PanelUp(m.scene, "PausePanel"));
    EXPECT_TRUE(m.match->isPaused());
    // Paused time creeps instead of standing still: 120 frames add up to 0.012 of one frame's
    // step. That is why the wave clock below is compared within a tolerance.
    EXPECT_FLOAT_EQ(clock.timeScale, 0.0001f);
    EXPECT_EQ(clock.screenSleep, ScreenSleep::FollowSystem);
    EXPECT_FALSE(IsShown(*m.scene.Find("PauseButton"))) << "no control shows through the panel";

    const float angle = camAngle();
    const float waveClock = m.state()["timeSinceLastZombie"].get<float>();
    // The same drag is repeated after Resume and does turn the camera, which shows that the pause
    // held it back here.
    Drag({-400.0f, 0.0f});
    m.TapOn(*m.turretPlacements().front());
    m.Frames(120);
    EXPECT_FLOAT_EQ(camAngle(), angle) << "a drag behind the panel turns nothing";
    EXPECT_FALSE(m.match->placementSelected()) << "nor does a tap select";
    EXPECT_NEAR(m.state()["timeSinceLastZombie"].get<float>(), waveClock, 1e-3f)
        << "the waves wait";

    PressOn(m.scene, "ResumeButton");
    EXPECT_FALSE(PanelUp(m.scene, "PausePanel"));
    EXPECT_FALSE(m.match->isPaused());
    EXPECT_FLOAT_EQ(clock.timeScale, 1.0f);
    EXPECT_EQ(clock.screenSleep, ScreenSleep::KeepAwake);
    Drag({-400.0f, 0.0f});
    EXPECT_NE(camAngle(), angle) << "touches steer again";
}

TEST_F(ZombiePauseTest, ADragUnderWayWhenTheMatchPausesEndsThere) {
    m.input().PushTouch(0, TouchPhase::Began, kScreenMiddle);
    m.Frame();
    m.input().PushTouch(0, TouchPhase::Moved, kScreenMiddle + glm::vec2(-200.0f, 0.0f));
    m.Frame();
    ASSERT_TRUE(m.state()["dragging"].get<bool>());
    // The pause is called directly, with the finger still down, so the drag is cut off by the
    // pause and not by a lift. The lift then arrives while the match is paused.
    m.ui->node().GetComponent<MatchPause>()->ShowPause();
    m.input().PushTouch(0, TouchPhase::Ended, kScreenMiddle + glm::vec2(-200.0f, 0.0f));
    m.Frames(2);
    m.ui->node().GetComponent<MatchPause>()->HidePause();
    m.Frames(2);
    // The angle is taken after the resume, so the 30 frames that follow would reveal a drag that
    // had lived through the pause.
    const float angle = camAngle();
    m.Frames(30);
    EXPECT_FALSE(m.state()["dragging"].get<bool>());
    EXPECT_FLOAT_EQ(camAngle(), angle) << "the camera does not go on turning by itself";
}

TEST(ZombiePause, AHiddenPageAndBackPauseAndBackGoesToTheSiege) {
    Scene scene;
    BuildZombiesScene(scene);
    scene.Frame(kDt);
    const SceneRun& run = scene.Get<SceneRun>();
    SceneSwitch& ask = scene.Get<SceneSwitch>();
    ASSERT_TRUE(run.onBackground && run.backSteps && run.onBack);

    // The number tells how many Backs lead to the siege: 2 from the play, 1 from the pause panel
    // and 3 with the settings open on top.
    EXPECT_EQ(run.backSteps(), 2);
    run.onBackground();  // the page hidden, the phone locked
    scene.Frame(kDt);
    EXPECT_TRUE(PanelUp(scene, "PausePanel"));
    EXPECT_FLOAT_EQ(scene.clock().timeScale, 0.0001f);
    run.onBackground();  // again, behind the panel: nothing changes
    EXPECT_TRUE(PanelUp(scene, "PausePanel"));
    PressOn(scene, "ResumeButton");

    run.onBack();
    scene.Frame(kDt);
    EXPECT_TRUE(PanelUp(scene, "PausePanel")) << "the first Back pauses";
    // An empty name means that no scene change has been asked for.
    EXPECT_EQ(ask.requested(), "");
    EXPECT_EQ(run.backSteps(), 1);
    run.onBack();
    EXPECT_EQ(ask.requested(), "siege") << "the second goes back to the siege";
    EXPECT_EQ(ask.kind(), SceneSwitch::Kind::Return);

    // The settings, open over the play, close at the first Back.
    ask.Clear();
    // Asking for the siege does not end this scene, so the pause panel is still up and has to be
    // closed before the settings are opened.
    PressOn(scene, "ResumeButton");
    PressOn(scene, "SettingsButton");
    ASSERT_TRUE(PanelUp(scene, "SettingsPanel"));
    EXPECT_EQ(run.backSteps(), 3);
    run.onBack();
    scene.Frame(kDt);
    EXPECT_FALSE(PanelUp(scene, "SettingsPanel"));
    EXPECT_FALSE(PanelUp(scene, "PausePanel"));
    EXPECT_FLOAT_EQ(scene.clock().timeScale, 1.0f) << "back to the play as it was";
    EXPECT_EQ(ask.requested(), "");

    for (const char* button : {"PauseSiegeButton", "SiegeButton"}) {
        SCOPED_TRACE(button);
        ask.Clear();
        // This button sits on the pause panel, so the panel has to be opened first; the other one
        // is pressed during play.
        if (std::string(button) == "PauseSiegeButton") PressOn(scene, "PauseButton");
        PressOn(scene, button);
        // The HUD's Siege button shows the visit's tally first, and goes from there.
        if (std::string(button) == "SiegeButton") {
            EXPECT_EQ(ask.requested(), "");
            ASSERT_TRUE(PanelUp(scene, "LeavePanel"));
            PressOn(scene, "LeaveButton");
        }
        EXPECT_EQ(ask.requested(), "siege");
        EXPECT_EQ(ask.kind(), SceneSwitch::Kind::Return) << "to the match kept there, if any";
        // The first pass leaves the pause panel up, and the second has to start from the running
        // match.
        if (PanelUp(scene, "PausePanel")) PressOn(scene, "ResumeButton");
    }
}

TEST(ZombiePause, QuitIsOfferedOnlyWhereThePlatformCanQuit) {
    for (const bool canQuit : {true, false}) {
        SCOPED_TRACE(canQuit);
        Scene scene;
        // Set before the build, so that the scene is laid out with the value in place.
        scene.Get<SceneRun>().canQuit = canQuit;
        BuildZombiesScene(scene);
        scene.Frame(kDt);
        // PressPoint gives an empty result for a button that is not offered. The two checks after
        // it hold in both passes, so a missing Quit cannot come from a HUD that was never built.
        EXPECT_EQ(scene.Get<Overlay>().PressPoint("QuitButton").has_value(), canQuit);
        EXPECT_TRUE(scene.Get<Overlay>().PressPoint("SiegeButton").has_value());
        EXPECT_TRUE(scene.Get<Overlay>().PressPoint("PauseButton").has_value());
    }
}

}  // namespace
}  // namespace hk::zombies
