// The zombie-defence camera: drags that orbit it by degrees and whole turns, the pinch that
// zooms it, and its easing along the spiral round the tower.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "common/settings/settings.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

// Fixture for driving the camera through input alone: a test pushes mouse, touch or wheel events,
// runs frames so that the match consumes them, then reads the angle, zoom and drag flag back from
// the match's JSON state. The camera's node trails behind those values, so tests of its position
// run extra frames or compare one frame with the next.
class CameraControlTest : public ::testing::Test {
protected:
    // One frame runs before a test starts, because the match does its set-up in its first frame.
    // No placements are built, as none of these tests taps one.
    CameraControlTest() {
        MatchSetup setup;
        setup.placements = false;
        m.Build(setup);
        m.Frame();
    }

    float camAngle() { return m.state()["camAngle"].get<float>(); }
    float zoom() { return m.state()["zoom"].get<float>(); }
    bool dragging() { return m.state()["dragging"].get<bool>(); }

    // The mouse: press at a point, hold while moving through points, release.
    void Press(glm::vec2 at) {
        // The pointer is moved before the button goes down, so the press starts at this point and
        // the drag is measured from it.
        m.input().PushPointerMoved(at);
        m.input().PushMouseButton(true);
        m.Frame();
    }
    void MoveTo(glm::vec2 at) {
        m.input().PushPointerMoved(at);
        m.Frame();
    }
    void Release() {
        m.input().PushMouseButton(false);
        m.Frame();
    }
    // Takes three frames, one each for the press, the move and the release. The angle is final
    // afterwards, but the camera may still be easing towards it.
    void Drag(glm::vec2 from, glm::vec2 to) {
        Press(from);
        MoveTo(to);
        Release();
    }

    ZombieMatch m;
};

// Middle of the 1920 by 1080 screen. Screen y grows upward here, so subtracting from y moves the
// pointer down.
const glm::vec2 kCentre{960.0f, 540.0f};

TEST_F(CameraControlTest, APressIsATapUntilItMovesMoreThanTenPixels) {
    struct Case {
        glm::vec2 move;
        bool drags;
    };
    // The limit applies to each axis by itself and must be exceeded: (-10, 10) is about 14 pixels
    // long and is still a tap, while 10.5 along one axis is a drag.
    const Case cases[] = {{{10, 0}, false},   {{0, -10}, false}, {{-10, 10}, false},
                          {{10.5f, 0}, true}, {{0, 11}, true},   {{-40, -2}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move.x << "," << c.move.y);
        Press(kCentre);
        MoveTo(kCentre + c.move);
        EXPECT_EQ(dragging(), c.drags);
        Release();
        EXPECT_FALSE(dragging());
        // Letting go also clears the accumulated drag, so the next press in the loop starts from
        // zero.
        EXPECT_EQ(m.state()["currentDrag"], Fields::ToJson(glm::vec2(0.0f)));
    }
}

TEST_F(CameraControlTest, DraggingLeftTurnsTheAngleUpAnEighthOfADegreePerPixel) {
    // 80 pixels / 8 = 10 degrees. The angle carries over between drags, so the 40 pixels to the
    // right below take 5 off it instead of starting afresh.
    Drag(kCentre, kCentre - glm::vec2(80.0f, 0.0f));
    EXPECT_FLOAT_EQ(camAngle(), 10.0f);
    Drag(kCentre, kCentre + glm::vec2(40.0f, 0.0f));
    EXPECT_FLOAT_EQ(camAngle(), 5.0f);
}

// Moves are measured from the press, and only the difference from what was already applied is
// added. 40 and then 120 pixels left give 5 and then 15 degrees; adding the full offset each time
// would give 20. Moving back to 24 pixels takes 12 degrees off again.
TEST_F(CameraControlTest, EachMoveOfADragAddsOnlyWhatIsNew) {
    Press(kCentre);
    MoveTo(kCentre - glm::vec2(40.0f, 0.0f));
    EXPECT_FLOAT_EQ(camAngle(), 5.0f);
    MoveTo(kCentre - glm::vec2(120.0f, 0.0f));
    EXPECT_FLOAT_EQ(camAngle(), 15.0f);
    m.Frame();  // held still
    EXPECT_FLOAT_EQ(camAngle(), 15.0f);
    MoveTo(kCentre - glm::vec2(24.0f, 0.0f));
    EXPECT_FLOAT_EQ(camAngle(), 3.0f);
    Release();
    EXPECT_FLOAT_EQ(camAngle(), 3.0f);
}

TEST_F(CameraControlTest, VerticalDragsClimbByWholeTurnsOnly) {
    Press(kCentre);
    MoveTo(kCentre - glm::vec2(0.0f, 149.0f));  // downward, not a full 150
    EXPECT_FLOAT_EQ(camAngle(), 0.0f);
    MoveTo(kCentre - glm::vec2(0.0f, 150.0f));
    EXPECT_FLOAT_EQ(camAngle(), 360.0f);
    // 449 / 150 is 2.99, which counts as two turns, or 720 degrees. The count is taken from the
    // whole drag, so returning below 150 gives both turns back.
    MoveTo(kCentre - glm::vec2(0.0f, 449.0f));
    EXPECT_FLOAT_EQ(camAngle(), 720.0f);
    MoveTo(kCentre - glm::vec2(0.0f, 149.0f));  // back below 150 within the same drag
    EXPECT_FLOAT_EQ(camAngle(), 0.0f);
    Release();
    Drag(kCentre, kCentre - glm::vec2(0.0f, 300.0f));
    EXPECT_FLOAT_EQ(camAngle(), 720.0f);
    // Turns are cut towards zero in both directions: 160 / 150 is 1.07, so one turn comes off 720.
    // Rounding down would make it two and leave 0.
    Drag(kCentre, kCentre + glm::vec2(0.0f, 160.0f));  // upward descends
    EXPECT_FLOAT_EQ(camAngle(), 360.0f);
}

// The angle is held between 0 and 3600 degrees. A move that the limit swallows still counts as
// applied, so the 80 pixels back to the start are worth a full 10 degrees.
TEST_F(CameraControlTest, TheAngleStaysWithinTenTurnsAndWhatTheClampEatsIsGone) {
    Press(kCentre);
    MoveTo(kCentre + glm::vec2(80.0f, 0.0f));  // at 0, a drag to the right does nothing
    EXPECT_FLOAT_EQ(camAngle(), 0.0f);
    MoveTo(kCentre);  // and coming back turns from 0, not from -10
    EXPECT_FLOAT_EQ(camAngle(), 10.0f);
    Release();
    // 950 / 150 gives 6 whole turns, 2160 degrees a drag, so the second drag already reaches the
    // limit of 3600 and the others push against it.
    for (int i = 0; i < 4; ++i) Drag(glm::vec2(960, 1000), glm::vec2(960, 50));  // 6 turns each
    EXPECT_FLOAT_EQ(camAngle(), 3600.0f);
    Drag(kCentre, kCentre - glm::vec2(80.0f, 0.0f));
    EXPECT_FLOAT_EQ(camAngle(), 3600.0f);
}

TEST_F(CameraControlTest, ADragGoesOnWhileAnotherFingerTapsAButton) {
    const std::optional<glm::vec2> quit = m.scene.Get<Overlay>().PressPoint("QuitButton");
    ASSERT_TRUE(quit);
    Input& input = m.input();
    input.PushTouch(0, TouchPhase::Began, kCentre);
    m.Frame();
    input.PushTouch(0, TouchPhase::Moved, kCentre - glm::vec2(40.0f, 0.0f));
    m.Frame();
    EXPECT_FLOAT_EQ(camAngle(), 5.0f);
    // The second finger on the button is the button's: no pinch, and the drag goes on.
    input.PushTouch(1, TouchPhase::Began, *quit);
    // Finger 0 keeps its own drag while finger 1 is down. Its three moves of 40 pixels add up to
    // 120, hence the 15 degrees below, and the zoom of 0 shows that the pair was not taken for a
    // pinch.
    input.PushTouch(0, TouchPhase::Moved, kCentre - glm::vec2(80.0f, 0.0f));
    m.Frame();
    input.PushTouch(1, TouchPhase::Ended, *quit);
    input.PushTouch(0, TouchPhase::Moved, kCentre - glm::vec2(120.0f, 0.0f));
    m.Frame();
    EXPECT_TRUE(m.scene.clock().quitRequested);
    EXPECT_FLOAT_EQ(camAngle(), 15.0f);
    EXPECT_FLOAT_EQ(zoom(), 0.0f);
    input.PushTouch(0, TouchPhase::Ended, kCentre - glm::vec2(120.0f, 0.0f));
    m.Frame();
    EXPECT_FLOAT_EQ(camAngle(), 15.0f);
}

TEST_F(CameraControlTest, ThreeFingersNeitherOrbitNorPinch) {
    m.input().PushTouch(0, TouchPhase::Began, kCentre);
    m.input().PushTouch(1, TouchPhase::Began, kCentre + glm::vec2(100, 0));
    m.input().PushTouch(2, TouchPhase::Began, kCentre + glm::vec2(200, 0));
    m.Frame();
    // Both movements are large enough to show up if they counted: 300 pixels left alone would be
    // 37.5 degrees, and spreading the first two fingers from 100 to 700 apart would be 1.5 units
    // of zoom.
    m.input().PushTouch(0, TouchPhase::Moved, kCentre - glm::vec2(300, 0));
    m.input().PushTouch(1, TouchPhase::Moved, kCentre + glm::vec2(400, 0));
    m.Frame();
    EXPECT_FLOAT_EQ(camAngle(), 0.0f);
    EXPECT_FLOAT_EQ(zoom(), 0.0f);
    EXPECT_FALSE(dragging());
}

TEST_F(CameraControlTest, DragsOfOneLengthTurnAlikeAtEveryDensityTimesTheTurnSpeed) {
    // The figures are in dp (pixels at 160 dpi); a phone browser's CSS pixel is one.
    struct Case {
        const char* name;
        float dpi, turnSpeed;
        float sideways;  // degrees for 80 dp to the left
    };
    // Pixels per dp are dpi / 160, so 416 gives 2.6 and 480 gives 3. A dpi of 0 means the density
    // is unknown and counts as one pixel per dp. The turn speed multiplies the degrees and is not
    // a matter of density.
    const Case cases[] = {{"reference density", 160.0f, 1.0f, 10.0f},
                          {"unknown density", 0.0f, 1.0f, 10.0f},
                          {"phone at 2.6x", 416.0f, 1.0f, 10.0f},
                          {"phone at 3x", 480.0f, 1.0f, 10.0f},
                          {"twice the speed", 480.0f, 2.0f, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(1920, 1080);
        screen.dpi = c.dpi;
        m.input().SetScreen(screen);
        m.scene.Get<common::Settings>().SetCameraTurnSpeed(c.turnSpeed, false);
        const float px = c.dpi > 0.0f ? c.dpi / 160.0f : 1.0f;
        const float before = camAngle();
        Press(kCentre);
        // The tap limit scales with density too: at 480 dpi these are 30 pixels and still no drag.
        // The press is kept, and the next move turns it into one.
        MoveTo(kCentre + glm::vec2(0, 10.0f * px));  // 10 dp is still a tap
        EXPECT_FALSE(dragging());
        MoveTo(kCentre - glm::vec2(80.0f * px, 0));
        EXPECT_NEAR(camAngle() - before, c.sideways, 1e-3f);
        // A whole turn of the spiral every 150 dp downward, or 75 at twice the speed.
        MoveTo(kCentre - glm::vec2(80.0f * px, 150.0f * px / c.turnSpeed));
        EXPECT_NEAR(camAngle() - before, c.sideways + 360.0f, 1e-3f);
        Release();
        // Reverses both parts in a single drag, so the angle is back at its starting value for the
        // next case. The match is shared by all the cases, so anything left over would carry on.
        Drag(kCentre, kCentre + glm::vec2(80.0f * px, 150.0f * px / c.turnSpeed));  // and back
        EXPECT_NEAR(camAngle(), before, 1e-3f);

        // A pinch 400 dp together zooms out a unit.
        m.input().PushTouch(0, TouchPhase::Began, kCentre - glm::vec2(300.0f * px, 0));
        m.input().PushTouch(1, TouchPhase::Began, kCentre + glm::vec2(300.0f * px, 0));
        m.Frame();
        m.input().PushTouch(0, TouchPhase::Moved, kCentre - glm::vec2(100.0f * px, 0));
        m.input().PushTouch(1, TouchPhase::Moved, kCentre + glm::vec2(100.0f * px, 0));
        m.Frame();
        EXPECT_NEAR(zoom(), 1.0f, 1e-4f);
        m.input().PushTouch(0, TouchPhase::Ended, kCentre - glm::vec2(100.0f * px, 0));
        m.input().PushTouch(1, TouchPhase::Ended, kCentre + glm::vec2(100.0f * px, 0));
        m.Frames(2);
        // Two notches at half a unit each undo the one unit of zoom that the pinch added, so the
        // next case starts from 0 again.
        m.input().PushWheel({0.0f, 2.0f});  // back to 0
        m.Frame();
    }
}

// ---- Pinch ----

class PinchTest : public CameraControlTest {
protected:
    // Places both fingers symmetrically about the centre in the same frame, so the distance
    // between them is exactly the value given.
    void Fingers(TouchPhase phase, float apart) {
        m.input().PushTouch(0, phase, kCentre - glm::vec2(apart / 2, 0));
        m.input().PushTouch(1, phase, kCentre + glm::vec2(apart / 2, 0));
        m.Frame();
    }
};

TEST_F(PinchTest, PinchingTogetherZoomsOutAUnitPer400Pixels) {
    Fingers(TouchPhase::Began, 600.0f);
    Fingers(TouchPhase::Moved, 400.0f);
    EXPECT_FLOAT_EQ(zoom(), 0.5f);
    Fingers(TouchPhase::Moved, 200.0f);
    EXPECT_FLOAT_EQ(zoom(), 1.0f);
    Fingers(TouchPhase::Moved, 1000.0f);  // apart again: in
    EXPECT_FLOAT_EQ(zoom(), -1.0f);
    EXPECT_EQ(m.state()["touchesDistance"], 1000.0f);
    // The used distance is the start minus the present distance, 600 - 1000 = -400. Divided by 400
    // it gives the zoom of -1, so the zoom follows the pinch as a whole and not the order of its
    // moves.
    EXPECT_EQ(m.state()["usedTouchesDistance"], -400.0f);
}

TEST_F(PinchTest, ZoomStaysWithinTwoUnitsEitherWay) {
    // 100 to 1900 apart would be -4.5 units, which is cut to -2. The second pinch is worth +4.5
    // from there and stops at 2. Lifting the fingers in between is what gives it a start distance
    // of its own.
    Fingers(TouchPhase::Began, 100.0f);
    Fingers(TouchPhase::Moved, 1900.0f);
    EXPECT_FLOAT_EQ(zoom(), -2.0f);
    Fingers(TouchPhase::Ended, 1900.0f);
    Fingers(TouchPhase::Began, 1800.0f);
    Fingers(TouchPhase::Moved, 0.0f);
    EXPECT_FLOAT_EQ(zoom(), 2.0f);
}

// The start distance is taken when the second finger lands, not when the first one does. Closing
// from 500 to 300 then zooms 200 / 400 = 0.5.
TEST_F(PinchTest, ASecondFingerLandingLaterRestartsThePinch) {
    m.input().PushTouch(0, TouchPhase::Began, kCentre);
    m.Frame();
    m.input().PushTouch(1, TouchPhase::Began, kCentre + glm::vec2(500, 0));
    m.Frame();
    EXPECT_EQ(m.state()["startTouchesDistance"], 500.0f);
    EXPECT_EQ(m.state()["usedTouchesDistance"], 0.0f);
    m.input().PushTouch(1, TouchPhase::Moved, kCentre + glm::vec2(300, 0));
    m.Frame();
    EXPECT_FLOAT_EQ(zoom(), 0.5f);
}

TEST_F(CameraControlTest, TheWheelZoomsHalfAUnitANotchWithinTheSameLimits) {
    struct Step {
        float notches, zoom;
    };
    // Away from the player brings the camera nearer, as spreading the fingers does.
    for (const Step& step :
         {Step{1, -0.5f}, Step{2, -1.5f}, Step{3, -2.0f}, Step{-0.5f, -1.75f}, Step{-20, 2.0f}}) {
        SCOPED_TRACE(step.notches);
        m.input().PushWheel({0.0f, step.notches});
        m.Frame();
        EXPECT_FLOAT_EQ(zoom(), step.zoom);
    }
    m.Frame();
    EXPECT_FLOAT_EQ(zoom(), 2.0f) << "a turn counts once";
}

// ---- Camera placement ----

TEST_F(CameraControlTest, TheCameraSitsOnItsCircleLookingAtTheAxis) {
    Node& view = m.camera->node();
    EXPECT_LT(glm::distance(view.position(), glm::vec3(0.0f, 8.0f, -26.0f)), 1e-4f);
    EXPECT_LT(Angle(view.forward(), glm::vec3(0, 0, 1)), 0.01f);

    Drag(kCentre, kCentre - glm::vec2(720.0f, 0.0f));  // 90 degrees: the goal is on +x
    // Checked in every frame because the camera has to travel along the arc. A straight line
    // between the two ends would pass about 18.4 from the axis halfway, cutting inside the circle
    // of 26.
    for (int i = 0; i < 300; ++i) {
        m.Frame();
        const glm::vec3 p = view.position();
        ASSERT_NEAR(std::hypot(p.x, p.z), 26.0f, 1e-3f);
        ASSERT_LT(Angle(view.forward(), -glm::vec3(p.x, 0.0f, p.z)), 0.01f);
    }
    // Eased there, at the spiral's height for a quarter turn: 8 + 7.2 / 4.
    EXPECT_LT(glm::distance(view.position(), glm::vec3(26.0f, 9.8f, 0.0f)), 1e-3f);
}

TEST_F(CameraControlTest, TheCameraEasesAtFiftyUnitsASecond) {
    Drag(glm::vec2(960, 1000), glm::vec2(960, 50));  // six turns up: the goal is 43.2 higher
    const float before = m.camera->node().position().y;
    // The frames of the drag have covered at most a few steps of about 0.83 each, far short of
    // 43.2, so this frame is a full step and not the shorter last one.
    m.Frame();
    // Straight up, so the whole step of 50 / 60 goes into the height.
    EXPECT_NEAR(m.camera->node().position().y - before, 50.0f * kDt, 1e-3f);
}

TEST_F(CameraControlTest, ZoomMovesTheCameraThreeUnitsOutPerUnit) {
    m.input().PushTouch(0, TouchPhase::Began, kCentre - glm::vec2(400, 0));
    m.input().PushTouch(1, TouchPhase::Began, kCentre + glm::vec2(400, 0));
    m.Frame();
    m.input().PushTouch(0, TouchPhase::Moved, kCentre);
    m.input().PushTouch(1, TouchPhase::Moved, kCentre);
    m.Frame();
    EXPECT_FLOAT_EQ(zoom(), 2.0f);
    // 800 pixels together make the full 2 units, so the radius grows from 26 to 26 + 2 * 3 = 32.
    // At 50 units a second that takes 0.12 s, and 60 frames leave plenty of room.
    m.Frames(60);
    const glm::vec3 p = m.camera->node().position();
    EXPECT_NEAR(std::hypot(p.x, p.z), 32.0f, 1e-3f);
}

}  // namespace
}  // namespace hk::zombies
