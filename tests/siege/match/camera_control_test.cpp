// Camera and touch control: the drag threshold, turning and raising the camera, its height and
// distance limits, the pinch and the zoom keys, the placement rule and the climb over the tower
// at the end of a match.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "common/settings/settings.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/text_format.h"
#include "platform/physics/physics.h"
#include "scoped_dev_log.h"
#include "siege/scene/spider_templates.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

class CameraControlTest : public ::testing::Test {
protected:
    CameraControlTest() { s.BeginMatch(); }

    void Finger(TouchPhase phase, glm::vec2 at, int finger = 0) {
        input.PushTouch(finger, phase, at);
    }
    void Press(glm::vec2 at) {
        Finger(TouchPhase::Began, at);
        s.Frames(1);
    }
    void MoveTo(glm::vec2 at) {
        Finger(TouchPhase::Moved, at);
        s.Frames(1);
    }
    void Release(glm::vec2 at) {
        Finger(TouchPhase::Ended, at);
        s.Frames(1);
    }
    bool Dragging() { return s.Fields()["dragging"].get<bool>(); }
    float Bearing() {
        const glm::vec3 p = s.CameraPosition();
        return glm::degrees(std::atan2(p.x, p.z));
    }

    SiegeScene s;
    Input& input = s.scene.Get<Input>();
    const glm::vec2 centre{960.0f, 540.0f};  // clear of every overlay element
};

TEST_F(CameraControlTest, APressBecomesADragOnceItMovesFivePixelsOnEitherAxis) {
    struct Case {
        glm::vec2 move;
        bool drags;
    };
    for (const Case& c :
         {Case{{4, 4}, false}, Case{{-4, -4}, false}, Case{{4.9f, -4.9f}, false},
          Case{{5, 0}, true}, Case{{0, 5}, true}, Case{{-5, 0}, true}, Case{{0, -5}, true}}) {
        SCOPED_TRACE(testing::Message() << c.move.x << "," << c.move.y);
        const float bearing = Bearing();
        Press(centre);
        MoveTo(centre + c.move);
        EXPECT_EQ(Dragging(), c.drags);
        EXPECT_NEAR(Bearing(), bearing, 1e-3f);  // the step that starts a drag turns nothing
        Release(centre + c.move);
        EXPECT_FALSE(Dragging());
    }
}

TEST_F(CameraControlTest, DraggingTurnsTheCameraRoundTheTowerAndRaisesOrLowersIt) {
    const float bearing = Bearing();
    const glm::quat rotation = s.camera->rotation();
    Press(centre);
    MoveTo(centre + glm::vec2(10, 0));
    // From the press point: 100 pixels right turn 50 degrees clockwise seen from above, 40
    // pixels up lower the camera by 10.
    MoveTo(centre + glm::vec2(100, 40));
    EXPECT_NEAR(DeltaAngle(bearing, Bearing()), 50.0f, 1e-2f);
    EXPECT_NEAR(s.CameraPosition().y, 37.0f, 1e-3f);
    EXPECT_NEAR(s.CameraDistance(), 25.0f, 1e-3f);
    EXPECT_NEAR(AngleBetween(s.camera->rotation(), AngleAxis(50.0f, kWorldUp) * rotation), 0.0f,
                0.05f);  // turned with its position; pitch as the scene gave it
    // Each step counts only the movement since the last one.
    MoveTo(centre + glm::vec2(60, 40));
    EXPECT_NEAR(DeltaAngle(bearing, Bearing()), 30.0f, 1e-2f);
    EXPECT_NEAR(s.CameraPosition().y, 37.0f, 1e-3f);

    Release(centre + glm::vec2(60, 40));
    const auto f = s.Fields();
    EXPECT_FALSE(f["dragging"].get<bool>());
    EXPECT_EQ(f["startDragPosition"], nlohmann::json::array({0.0, 0.0}));
    EXPECT_EQ(f["endDragPosition"], nlohmann::json::array({0.0, 0.0}));
}

TEST_F(CameraControlTest, TheHeightStaysBetween33And47) {
    struct Case {
        float dy;  // pixels, up is positive
        float offset, height;
    };
    for (const Case& c : {Case{400, -7, 33}, Case{-1000, 7, 47}, Case{20, 2, 42}}) {
        SCOPED_TRACE(c.dy);
        Press(centre);
        MoveTo(centre + glm::vec2(0, c.dy > 0 ? 6 : -6));
        MoveTo(centre + glm::vec2(0, c.dy));
        EXPECT_FLOAT_EQ(s.Float("camHeightOffset"), c.offset);
        EXPECT_NEAR(s.CameraPosition().y, c.height, 1e-3f);
        Release(centre + glm::vec2(0, c.dy));
        s.controller->Restart();  // back to 7
    }
}

TEST_F(CameraControlTest, APressOnTheOverlayStillStartsADrag) {
    const glm::vec2 upgradesButton =
        glm::round(s.Find("UpgradesButton")->GetComponent<UiRect>()->rect().center());
    ASSERT_TRUE(s.scene.Get<Overlay>().IsPointOverOverlay(upgradesButton));
    const float bearing = Bearing();
    Press(upgradesButton);
    EXPECT_EQ(s.Fields()["startDragPosition"],
              nlohmann::json::array({upgradesButton.x, upgradesButton.y}));
    MoveTo(upgradesButton + glm::vec2(20, 0));
    MoveTo(upgradesButton + glm::vec2(300, 0));
    EXPECT_NEAR(DeltaAngle(bearing, Bearing()), 150.0f, 1e-2f);
    Release(upgradesButton + glm::vec2(300, 0));
    EXPECT_FALSE(s.Find("UpgradesPanel")->activeSelf());  // released off the button: no click
}

TEST_F(CameraControlTest, PinchingZoomsByOneUnitPerFiftyPixelsWithinEighteenAndTwentyFive) {
    const glm::vec2 a(700, 540);
    Finger(TouchPhase::Began, a, 0);
    Finger(TouchPhase::Began, a + glm::vec2(100, 0), 1);
    s.Frames(1);
    struct Step {
        float spread;  // distance between the fingers
        float zoom;
    };
    for (const Step& step :
         {Step{200, -2}, Step{150, -1}, Step{500, -7}, Step{450, -6}, Step{100, 0}, Step{50, 0}}) {
        SCOPED_TRACE(step.spread);
        Finger(TouchPhase::Moved, a + glm::vec2(step.spread, 0), 1);
        s.Frames(1);
        EXPECT_NEAR(s.Float("zoom"), step.zoom, 1e-4f);
        EXPECT_NEAR(s.CameraDistance(), 25.0f + step.zoom, 1e-3f);
    }
}

TEST_F(CameraControlTest, ASpreadOf400PixelsFrom25UnitsStopsAt18) {
    const glm::vec2 a(700, 540);
    Finger(TouchPhase::Began, a, 0);
    Finger(TouchPhase::Began, a + glm::vec2(100, 0), 1);
    s.Frames(1);
    Finger(TouchPhase::Moved, a + glm::vec2(500, 0), 1);
    s.Frames(1);
    EXPECT_FLOAT_EQ(s.Float("zoom"), -7.0f);
    EXPECT_NEAR(s.CameraDistance(), 18.0f, 1e-3f);
    EXPECT_NEAR(s.CameraPosition().y, 47.0f, 1e-3f);
}

TEST_F(CameraControlTest, AFingerTouchingDownWhileTheOtherMovesRestartsThePinchWithoutAJump) {
    const glm::vec2 a(700, 540);
    Finger(TouchPhase::Began, a, 0);
    s.Frames(1);
    // One frame: finger 1 touches down 150 pixels away while finger 0 moves.
    Finger(TouchPhase::Moved, a - glm::vec2(50, 0), 0);
    Finger(TouchPhase::Began, a + glm::vec2(100, 0), 1);
    s.Frames(1);
    EXPECT_FLOAT_EQ(s.Float("zoom"), 0.0f);
    EXPECT_FLOAT_EQ(s.Float("startTouchesDistance"), 150.0f);
    EXPECT_FLOAT_EQ(s.Float("usedTouchesDistance"), 0.0f);
    Finger(TouchPhase::Moved, a + glm::vec2(200, 0), 1);
    s.Frames(1);
    EXPECT_NEAR(s.Float("zoom"), -2.0f, 1e-4f);  // measured from the 150 of the touch-down
}

TEST_F(CameraControlTest, AThumbTurningTheCameraKeepsTurningWhileAnotherFingerTapsAButton) {
    Overlay& overlay = s.scene.Get<Overlay>();
    const std::optional<glm::vec2> pause = overlay.PressPoint("PauseButton");
    ASSERT_TRUE(pause);
    const float bearing = Bearing();
    Press(centre);
    MoveTo(centre + glm::vec2(10, 0));
    MoveTo(centre + glm::vec2(40, 0));  // 20 degrees so far, from the press point
    // The other finger touches Pause while the thumb goes on; neither pinches.
    Finger(TouchPhase::Moved, centre + glm::vec2(80, 0));
    Finger(TouchPhase::Began, *pause, 1);
    s.Frames(1);
    Finger(TouchPhase::Moved, centre + glm::vec2(120, 0));
    Finger(TouchPhase::Ended, *pause, 1);
    s.Frames(1);
    EXPECT_TRUE(s.Find("PausePanel")->activeSelf());
    EXPECT_FLOAT_EQ(s.Float("zoom"), 0.0f);
    EXPECT_NEAR(DeltaAngle(bearing, Bearing()), 60.0f, 1e-2f);
    MoveTo(centre + glm::vec2(160, 0));  // behind the panel the thumb still turns it
    EXPECT_NEAR(DeltaAngle(bearing, Bearing()), 80.0f, 1e-2f);
    Release(centre + glm::vec2(160, 0));
    EXPECT_TRUE(s.Find("PausePanel")->activeSelf());
}

TEST_F(CameraControlTest, GesturesOfOneLengthActAlikeAtEveryDensityTimesTheTurnSpeed) {
    // The figures above are in dp: pixels at 160 dpi. A browser's CSS pixel on a phone is a dp,
    // so 40 CSS pixels are 40 dp at any device pixel ratio.
    struct Case {
        const char* name;
        float dpi;  // 0: not known, a pixel a dp
        float turnSpeed;
        float degrees;  // for 40 dp sideways
    };
    const Case cases[] = {
        {"reference density", 160.0f, 1.0f, 20.0f}, {"unknown density", 0.0f, 1.0f, 20.0f},
        {"phone at 2.6x", 416.0f, 1.0f, 20.0f},     {"phone at 3x", 480.0f, 1.0f, 20.0f},
        {"twice the speed", 416.0f, 2.0f, 40.0f},   {"half the speed", 160.0f, 0.5f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(1920, 1080);
        screen.dpi = c.dpi;
        input.SetScreen(screen);
        s.scene.Get<common::Settings>().SetCameraTurnSpeed(c.turnSpeed, false);
        const float px = c.dpi > 0.0f ? c.dpi / 160.0f : 1.0f;  // pixels a dp

        // 4.9 dp is still a tap; 5 dp drags.
        Press(centre);
        MoveTo(centre + glm::vec2(4.9f * px, 0));
        EXPECT_FALSE(Dragging());
        MoveTo(centre + glm::vec2(5.0f * px, 0));
        EXPECT_TRUE(Dragging());
        Release(centre + glm::vec2(5.0f * px, 0));

        const float bearing = Bearing();
        Press(centre);
        MoveTo(centre + glm::vec2(10.0f * px, 0));
        MoveTo(centre + glm::vec2(40.0f * px, 8.0f * px));
        EXPECT_NEAR(DeltaAngle(bearing, Bearing()), c.degrees, 1e-2f);
        EXPECT_NEAR(s.CameraPosition().y, 47.0f - 2.0f * c.turnSpeed, 1e-3f);  // 8 dp up
        Release(centre + glm::vec2(40.0f * px, 8.0f * px));

        // A pinch spread by 50 dp comes 1 unit nearer, whatever the turn speed.
        const glm::vec2 a(700, 540);
        Finger(TouchPhase::Began, a, 0);
        Finger(TouchPhase::Began, a + glm::vec2(100, 0), 1);
        s.Frames(1);
        Finger(TouchPhase::Moved, a + glm::vec2(100 + 50.0f * px, 0), 1);
        s.Frames(1);
        EXPECT_NEAR(s.Float("zoom"), -1.0f, 1e-4f);
        Finger(TouchPhase::Ended, a, 0);
        Finger(TouchPhase::Ended, a + glm::vec2(100 + 50.0f * px, 0), 1);
        s.Frames(2);
        s.controller->Restart();
    }
}

TEST_F(CameraControlTest, ADragOnASettingsSliderTurnsNothing) {
    NodeHandle canvas = s.Find("Overlay")->handle();
    NodeHandle n = s.scene.CreateNode("Volume", canvas);
    auto* rect = n->AddComponent<UiRect>();
    rect->anchorMin = rect->anchorMax = rect->pivot = glm::vec2(0.0f);
    rect->anchoredPosition = glm::vec2(600, 400);
    rect->sizeDelta = glm::vec2(600, 100);
    n->AddComponent<UiSlider>();
    const glm::vec2 on = rect->rect().center();
    const float bearing = Bearing();
    Press(on);
    MoveTo(on + glm::vec2(20, 0));
    MoveTo(on + glm::vec2(200, 30));
    EXPECT_FALSE(Dragging());
    EXPECT_NEAR(DeltaAngle(bearing, Bearing()), 0.0f, 1e-4f);
    EXPECT_NEAR(s.CameraPosition().y, 47.0f, 1e-4f);
    EXPECT_GT(n->GetComponent<UiSlider>()->value, 0.5f) << "the slider took the drag";
    Release(on + glm::vec2(200, 30));
}

TEST_F(CameraControlTest, BehindAStoppedClockDragsAndPinchesActInFullAndKeysAtItsPace) {
    s.controller->PauseGame();
    const float bearing = Bearing();
    Press(centre);
    MoveTo(centre + glm::vec2(10, 0));
    MoveTo(centre + glm::vec2(100, 0));
    EXPECT_NEAR(DeltaAngle(bearing, Bearing()), 50.0f, 1e-2f);
    Release(centre + glm::vec2(100, 0));

    const glm::vec2 a(700, 540);
    Finger(TouchPhase::Began, a, 0);
    Finger(TouchPhase::Began, a + glm::vec2(100, 0), 1);
    s.Frames(1);
    Finger(TouchPhase::Moved, a + glm::vec2(200, 0), 1);
    s.Frames(1);
    EXPECT_NEAR(s.Float("zoom"), -2.0f, 1e-4f);
    Finger(TouchPhase::Ended, a, 0);
    Finger(TouchPhase::Ended, a + glm::vec2(200, 0), 1);
    s.Frames(2);

    input.PushKey(Key::KeypadMinus, true);
    testing::internal::CaptureStderr();  // the zoom lines
    s.Frames(60);  // one real second: 5 units per second of game time, a ten-thousandth of it
    testing::internal::GetCapturedStderr();
    input.PushKey(Key::KeypadMinus, false);
    EXPECT_NEAR(s.Float("zoom"), -2.0f + 5e-4f, 1e-5f);
}

TEST_F(CameraControlTest, ThreeFingersDoNothing) {
    const glm::vec3 before = s.CameraPosition();
    for (int finger = 0; finger < 3; ++finger) {
        Finger(TouchPhase::Began, centre + glm::vec2(100.0f * static_cast<float>(finger), 0),
               finger);
    }
    s.Frames(1);
    Finger(TouchPhase::Moved, centre + glm::vec2(600, 0), 2);
    Finger(TouchPhase::Moved, centre + glm::vec2(-400, 200), 0);
    s.Frames(1);
    EXPECT_EQ(s.CameraPosition(), before);
    EXPECT_FLOAT_EQ(s.Float("zoom"), 0.0f);
}

TEST_F(CameraControlTest, ZoomKeysMoveFiveUnitsPerSecondAndLogTheZoom) {
    const ScopedDevLog devLines(true);
    struct Case {
        bool plus, minus;
        float zoom;
    };
    for (const Case& c :
         {Case{true, false, -5}, Case{false, true, 0}, Case{true, true, 0}, Case{false, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.plus << c.minus);
        s.controller->Restart();
        if (c.plus) input.PushKey(Key::KeypadPlus, true);
        if (c.minus) input.PushKey(Key::KeypadMinus, true);
        testing::internal::CaptureStderr();
        s.Frames(60);
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.plus) input.PushKey(Key::KeypadPlus, false);
        if (c.minus) input.PushKey(Key::KeypadMinus, false);
        s.Frames(1);
        EXPECT_NEAR(s.Float("zoom"), c.zoom, 1e-3f);
        EXPECT_NEAR(s.CameraDistance(), 25.0f + c.zoom, 1e-3f);
        const int lines = (c.plus ? 60 : 0) + (c.minus ? 60 : 0);
        int logged = 0;
        for (size_t at = log.find("Zoom : "); at != std::string::npos;
             at = log.find("Zoom : ", at + 1)) {
            ++logged;
        }
        EXPECT_EQ(logged, lines);
    }
    s.controller->Restart();
    input.PushKey(Key::KeypadPlus, true);
    testing::internal::CaptureStderr();
    s.Frames(1);
    const std::string first = testing::internal::GetCapturedStderr();
    EXPECT_NE(first.find("Zoom : " + ShortestFloat(s.Float("zoom"))), std::string::npos) << first;
}

TEST_F(CameraControlTest, TheWheelZoomsAUnitANotchAsTheKeysDo) {
    const ScopedDevLog devLines(true);
    struct Step {
        float notches, zoom;
    };
    // Away from the player zooms in, as plus does; the same limits, the same line.
    for (const Step& step :
         {Step{1, -1}, Step{2.5f, -3.5f}, Step{10, -7}, Step{-3, -4}, Step{-9, 0}}) {
        SCOPED_TRACE(step.notches);
        input.PushWheel({0.0f, step.notches});
        testing::internal::CaptureStderr();
        s.Frames(1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NEAR(s.Float("zoom"), step.zoom, 1e-4f);
        EXPECT_NEAR(s.CameraDistance(), 25.0f + step.zoom, 1e-3f);
        EXPECT_NE(log.find("Zoom : " + ShortestFloat(s.Float("zoom"))), std::string::npos) << log;
    }
    testing::internal::CaptureStderr();
    s.Frames(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("Zoom : "), std::string::npos)
        << "no turn, no line";
}

TEST_F(CameraControlTest, PlacingTheCameraOnTheAxisKeepsItThere) {
    s.camera->SetPosition(glm::vec3(0.0f, 40.0f, 0.0f));
    s.controller->Restart();
    EXPECT_LT(glm::distance(s.CameraPosition(), glm::vec3(0.0f, 47.0f, 0.0f)), 1e-5f);
}

TEST_F(CameraControlTest, MoveCameraToTopClimbsOverTheTowerAndKeepsTheZoom) {
    // Somewhere mid-orbit first: 3 units in, 5 lower.
    const glm::vec2 a(700, 540);
    Finger(TouchPhase::Began, a, 0);
    Finger(TouchPhase::Began, a + glm::vec2(100, 0), 1);
    s.Frames(1);
    Finger(TouchPhase::Moved, a + glm::vec2(250, 0), 1);
    s.Frames(1);
    Finger(TouchPhase::Ended, a, 0);
    Finger(TouchPhase::Ended, a + glm::vec2(250, 0), 1);
    s.Frames(2);
    Press(centre);
    MoveTo(centre + glm::vec2(0, 10));
    MoveTo(centre + glm::vec2(0, 20));
    Release(centre + glm::vec2(0, 20));
    ASSERT_NEAR(s.CameraPosition().y, 42.0f, 1e-3f);
    ASSERT_NEAR(s.CameraDistance(), 22.0f, 1e-3f);

    const glm::vec3 before = s.CameraPosition();
    s.controller->StartRoutine(s.controller->MoveCameraToTop(2.0f));
    EXPECT_LT(glm::distance(s.CameraPosition(), before), 1e-4f);  // its first step is t = 0
    float lastHeight = before.y;
    for (int frame = 0; frame < 125; ++frame) {
        s.Frames(1);
        EXPECT_GE(s.CameraPosition().y, lastHeight - 1e-4f);
        lastHeight = s.CameraPosition().y;
    }
    // Within one frame's movement of the top: 3 units up and 4 in over 2 s.
    EXPECT_NEAR(s.CameraPosition().y, 45.0f, 3.0f / 120.0f + 1e-3f);
    EXPECT_NEAR(s.CameraDistance(), 18.0f, 4.0f / 120.0f + 1e-3f);
    EXPECT_FLOAT_EQ(s.Float("zoom"), -3.0f);
    EXPECT_NEAR(s.Float("camHeightOffset"), s.CameraPosition().y - 40.0f, 1e-4f);

    // The next zoom key puts the distance back to what the zoom says.
    input.PushKey(Key::KeypadMinus, true);
    s.Frames(1);
    input.PushKey(Key::KeypadMinus, false);
    EXPECT_NEAR(s.CameraDistance(), 25.0f + s.Float("zoom"), 1e-3f);
}

// ---- Marking spiders ----

// High enough on the face in view to show above the advert banner, which takes its own taps.
constexpr float kClearOfTheBanner = 18.0f;

class MarkingTest : public CameraControlTest {
protected:
    /// A real spider standing still on `side`, at `height`, just off the face.
    Spider* PlaceSpider(int side, float height) {
        return s.StandingSpider(SpiderKind::Normal, side, height);
    }
    /// A tap where the spider's centre shows on screen.
    void TapOn(const Spider& spider) {
        const glm::vec3 v = Camera::main(s.scene)->WorldToScreenPoint(spider.node().position());
        Press(glm::vec2(v.x, v.y));
        Release(glm::vec2(v.x, v.y));
    }
    const std::vector<NodeHandle>& Marked(int side) { return s.controller->targets[side]; }
};

TEST_F(MarkingTest, ATapMarksALiveSpiderOnceForItsSide) {
    Spider* spider = PlaceSpider(4, kClearOfTheBanner);  // on the face turned to the camera
    TapOn(*spider);
    ASSERT_EQ(Marked(4).size(), 1u);
    EXPECT_EQ(Marked(4)[0], spider->nodeHandle());
    TapOn(*spider);
    EXPECT_EQ(Marked(4).size(), 1u);
    for (int side : {0, 1, 2, 3, 5}) EXPECT_TRUE(Marked(side).empty());
}

TEST_F(MarkingTest, ThePressMarksEvenWhenADragFollows) {
    Spider* spider = PlaceSpider(4, kClearOfTheBanner);
    const glm::vec3 v = Camera::main(s.scene)->WorldToScreenPoint(spider->node().position());
    const glm::vec2 at(v.x, v.y);
    const float bearing = Bearing();
    Press(at);
    ASSERT_EQ(Marked(4).size(), 1u);
    MoveTo(at + glm::vec2(40, 0));
    MoveTo(at + glm::vec2(120, 0));
    Release(at + glm::vec2(120, 0));
    EXPECT_NEAR(DeltaAngle(bearing, Bearing()), 60.0f, 1e-2f);
    EXPECT_EQ(Marked(4).size(), 1u);
}

TEST_F(MarkingTest, ADeadSpiderTheTowerAndASpiderBehindItMarkNothing) {
    Spider* dead = PlaceSpider(4, kClearOfTheBanner);
    dead->isAlive = false;
    TapOn(*dead);
    EXPECT_TRUE(Marked(4).empty());

    // Straight across the tower from the camera, low enough that the shaft hides it.
    Spider* hidden = PlaceSpider(1, 5.0f);
    const glm::vec3 v = Camera::main(s.scene)->WorldToViewportPoint(hidden->node().position());
    ASSERT_GT(v.x, 0.0f);
    ASSERT_LT(v.x, 1.0f);
    ASSERT_GT(v.y, 0.0f);  // on screen, behind the stone
    TapOn(*hidden);
    EXPECT_TRUE(Marked(1).empty());

    const glm::vec3 wall = Camera::main(s.scene)->WorldToScreenPoint(glm::vec3(0, 15, -8));
    Press(glm::vec2(wall.x, wall.y));
    Release(glm::vec2(wall.x, wall.y));
    for (int side = 0; side < 6; ++side) EXPECT_TRUE(Marked(side).empty());
}

TEST_F(MarkingTest, ATapBesideASpiderOnScreenMarksItWithinAFingertip) {
    // On the desktop a millimetre is 96 / 25.4 pixels; on a phone at 403 dpi almost 16.
    struct Case {
        const char* screen;
        int width, height;
        float dpi;
        float offsetMm;
        bool marked;
    };
    const Case cases[] = {
        {"desktop, 5 mm off", 1920, 1080, 0.0f, 5.0f, true},
        {"desktop, 9 mm off", 1920, 1080, 0.0f, 9.0f, false},
        {"phone, 6 mm off", 1080, 2340, 403.0f, 6.0f, true},
        {"phone, 8 mm off", 1080, 2340, 403.0f, 8.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen + std::string(", ") + std::to_string(c.offsetMm));
        s.controller->Restart();
        Screen screen(c.width, c.height);
        screen.dpi = c.dpi;
        input.SetScreen(screen);
        Spider* spider = PlaceSpider(4, 0.0f);
        Camera* camera = Camera::main(s.scene);
        const glm::vec3 v = camera->WorldToScreenPoint(SpiderAimPoint(spider->node()));
        const glm::vec2 at =
            glm::vec2(v.x, v.y) + glm::vec2(c.offsetMm * PixelsPerMillimetre(screen), 0.0f);
        // The ray itself misses the spider.
        const Ray ray = camera->ScreenPointToRay(at);
        RaycastHit hit;
        if (s.scene.Get<PhysicsWorld>().Raycast(ray.origin, ray.direction, 150.0f,
                                                LayerMask({"Spiders", "Tower"}), true, &hit)) {
            ASSERT_NE(hit.bodyNode, spider->nodeHandle());
        }
        Press(at);
        Release(at);
        EXPECT_EQ(Marked(4).size(), c.marked ? 1u : 0u);
        s.scene.Destroy(spider->nodeHandle());
    }
}

TEST_F(MarkingTest, TheNearestOfTwoInReachIsMarkedAndAHiddenOneNever) {
    Spider* low = PlaceSpider(4, -4.0f);
    Spider* high = PlaceSpider(4, 4.0f);
    Camera* camera = Camera::main(s.scene);
    const glm::vec3 a = camera->WorldToScreenPoint(SpiderAimPoint(low->node()));
    const glm::vec3 b = camera->WorldToScreenPoint(SpiderAimPoint(high->node()));
    // Beside the two, nearer the higher one.
    const glm::vec2 at = glm::mix(glm::vec2(a), glm::vec2(b), 0.7f) + glm::vec2(12.0f, 0.0f);
    Press(at);
    Release(at);
    ASSERT_EQ(Marked(4).size(), 1u);
    EXPECT_EQ(Marked(4)[0], high->nodeHandle());
    // A second tap there marks nothing more: the other is beyond a fingertip.
    Press(at);
    Release(at);
    EXPECT_EQ(Marked(4).size(), 1u);

    // Behind the tower, right where it shows on screen: the stone is in the way.
    Spider* hidden = PlaceSpider(1, 5.0f);
    const glm::vec3 h = camera->WorldToScreenPoint(SpiderAimPoint(hidden->node()));
    Press(glm::vec2(h) + glm::vec2(3.0f, 0.0f));
    Release(glm::vec2(h) + glm::vec2(3.0f, 0.0f));
    EXPECT_TRUE(Marked(1).empty());

    // A ray that hits a spider is the rules' own tap: on a dead one it marks nothing, even with
    // a live one close by.
    Spider* dead = PlaceSpider(4, 14.0f);
    dead->isAlive = false;
    Spider* near = PlaceSpider(4, 15.5f);
    const glm::vec3 d = camera->WorldToScreenPoint(SpiderAimPoint(dead->node()));
    const Ray ray = camera->ScreenPointToRay(glm::vec2(d));
    RaycastHit hit;
    ASSERT_TRUE(s.scene.Get<PhysicsWorld>().Raycast(ray.origin, ray.direction, 150.0f,
                                                    LayerMask({"Spiders", "Tower"}), true, &hit));
    ASSERT_EQ(hit.bodyNode, dead->nodeHandle());
    Press(glm::vec2(d));
    Release(glm::vec2(d));
    EXPECT_EQ(std::count(Marked(4).begin(), Marked(4).end(), near->nodeHandle()), 0);
}

TEST_F(MarkingTest, ASpiderPartlyUnderAControlIsMarkedByATapBesideItOnThePlayArea) {
    // Upright, the upgrades button covers the left half of the bottom; a spider coming in over
    // the ground towards the face's foot passes under it.
    Screen phone(1080, 2340);
    phone.dpi = 403.0f;
    input.SetScreen(phone);
    s.Frames(2);
    Camera* camera = Camera::main(s.scene);
    const Rect button = s.Find("UpgradesButton")->GetComponent<UiRect>()->rect();
    const float mm = PixelsPerMillimetre(phone);
    Spider* spider = nullptr;
    glm::vec3 aim(0.0f);
    for (float out = 8.6f; out < 30.0f && !spider; out += 0.25f) {
        for (float across = 0.0f; across > -6.0f && !spider; across -= 0.5f) {
            const glm::vec3 at = SideDirection(4) * out + SideLateral(4) * across;
            const glm::vec3 v = camera->WorldToScreenPoint(at + glm::vec3(0.0f, -59.6f, 0.0f));
            if (!button.Contains(glm::vec2(v)) || v.y < button.max().y - 3.0f * mm) continue;
            Spider* placed = s.StandingSpider(SpiderKind::Normal, 4, -60.0f, out);
            placed->node().SetPosition(at + glm::vec3(0.0f, -60.0f, 0.0f));
            s.Frames(1);
            aim = camera->WorldToScreenPoint(SpiderAimPoint(placed->node()));
            if (button.Contains(glm::vec2(aim)) && aim.y > button.max().y - 3.0f * mm) {
                spider = placed;
            } else {
                s.scene.Destroy(placed->nodeHandle());
                s.Frames(1);
            }
        }
    }
    ASSERT_NE(spider, nullptr) << "a spider whose back shows under the button's top edge";
    // A press on the button is the button's: the panel opens, nothing is marked.
    Press(glm::vec2(aim));
    Release(glm::vec2(aim));
    EXPECT_TRUE(Marked(4).empty());
    EXPECT_TRUE(s.Find("UpgradesPanel")->activeSelf());
    s.hud->HideUpgrades();
    // Just above the button, on the play area, within a fingertip of it: marked.
    const glm::vec2 beside(aim.x, button.max().y + 2.0f * mm);
    ASSERT_FALSE(s.scene.Get<Overlay>().IsPointOverOverlay(beside));
    Press(beside);
    Release(beside);
    ASSERT_EQ(Marked(4).size(), 1u);
    EXPECT_EQ(Marked(4)[0], spider->nodeHandle());
}

TEST_F(MarkingTest, InACrowdATapOnAMarkedSpiderMarksTheUnmarkedOneBesideIt) {
    // Two spiders side by side on the face in view, less than a fingertip apart on screen.
    Spider* first = s.StandingSpider(SpiderKind::Normal, 4, 2.0f, 8.6f);
    Spider* second = s.StandingSpider(SpiderKind::Normal, 4, 2.9f, 8.6f);
    Camera* camera = Camera::main(s.scene);
    const glm::vec2 a(camera->WorldToScreenPoint(SpiderAimPoint(first->node())));
    const glm::vec2 b(camera->WorldToScreenPoint(SpiderAimPoint(second->node())));
    ASSERT_LT(glm::distance(a, b), 7.0f * PixelsPerMillimetre(ScreenOf(s.scene)));
    Press(a);
    Release(a);
    ASSERT_EQ(Marked(4).size(), 1u);  // the one the ray met
    // The same tap again, on the marked one: the one beside it is what the finger meant now.
    Press(a);
    Release(a);
    ASSERT_EQ(Marked(4).size(), 2u);
    EXPECT_NE(Marked(4)[0], Marked(4)[1]);
    for (const Spider* spider : {first, second}) {
        EXPECT_NE(std::find(Marked(4).begin(), Marked(4).end(), spider->nodeHandle()),
                  Marked(4).end());
    }
    // With both marked, a third marks nothing.
    Press(a);
    Release(a);
    EXPECT_EQ(Marked(4).size(), 2u);
}

TEST_F(MarkingTest, APressOnTheOverlayCastsNoRay) {
    Spider* spider = PlaceSpider(4, kClearOfTheBanner);
    s.hud->ShowPause();  // the panel covers the whole screen
    TapOn(*spider);
    EXPECT_TRUE(Marked(4).empty());
    s.hud->HidePause();
    TapOn(*spider);
    EXPECT_EQ(Marked(4).size(), 1u);
}

TEST_F(MarkingTest, AMarkLastsUntilTheSpiderDies) {
    Spider* spider = PlaceSpider(4, kClearOfTheBanner);
    TapOn(*spider);
    ASSERT_EQ(Marked(4).size(), 1u);
    spider->KilledBySpear();
    EXPECT_TRUE(Marked(4).empty());
}

}  // namespace
}  // namespace hk::siege
