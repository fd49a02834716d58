// Input: frame states from queued events, quick taps, touch phases, the primary finger, keys.

#include "platform/ui/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/scene.h"

namespace hk {
namespace {

// One host event, as a script writes it.
struct Ev {
    // The driver loop maps Down and Up to PushMouseButton(true) and PushMouseButton(false), Move
    // to PushPointerMoved, and Break to PushFrameBreak.
    enum Kind { Down, Up, Move, Break } kind;
    // Read for Move alone; the other kinds leave it at zero, so a script can write just
    // {Ev::Down}.
    glm::vec2 at{0.0f};
};

// down and up are edges that last one frame, held is the state once the frame's events are in. A
// tap inside one frame therefore reads down and up true with held false.
struct ButtonFrame {
    bool down, held, up;
    glm::vec2 pointer;
};

// The number of expected frames decides how many are run. Frames past the end of pushedBeforeFrame
// get no new events, which lets a case watch held-back events come through.
struct ButtonCase {
    const char* name;
    std::vector<std::vector<Ev>> pushedBeforeFrame;  // one list per frame
    std::vector<ButtonFrame> expected;               // one per frame
};

// scene must stay declared before input: members are initialised in declaration order, and the
// reference is taken from the scene.
class InputTest : public ::testing::Test {
protected:
    InputTest() : input(scene.Get<Input>()) {}
    void Frame() { scene.Frame(1 / 60.0f); }
    Scene scene;
    Input& input;
};

// Follow "a move after the press waits": frame 0 takes the move to (1, 1) and the press, then
// stops at the move to (9, 9). The release queued behind that move waits too, so frame 1 shows up
// at (9, 9).
TEST_F(InputTest, PrimaryButtonFramesFromMouseEvents) {
    const std::vector<ButtonCase> cases = {
        {"press, hold, release",
         {{{Ev::Move, {10, 20}}, {Ev::Down}}, {}, {{Ev::Up}}, {}},
         {{true, true, false, {10, 20}},
          {false, true, false, {10, 20}},
          {false, false, true, {10, 20}},
          {false, false, false, {10, 20}}}},
        {"quick tap in one frame is seen down and up",
         {{{Ev::Move, {5, 5}}, {Ev::Down}, {Ev::Up}}, {}},
         {{true, false, true, {5, 5}}, {false, false, false, {5, 5}}}},
        {"a move after the press waits, so the press frame keeps the press point",
         {{{Ev::Move, {1, 1}}, {Ev::Down}, {Ev::Move, {9, 9}}, {Ev::Up}}, {}},
         {{true, true, false, {1, 1}}, {false, false, true, {9, 9}}}},
        {"a second press waits for the next frame",
         {{{Ev::Down}, {Ev::Up}, {Ev::Down}}, {}, {{Ev::Up}}},
         {{true, false, true, {0, 0}}, {true, true, false, {0, 0}}, {false, false, true, {0, 0}}}},
        {"moves after a release wait",
         {{{Ev::Down}}, {{Ev::Up}, {Ev::Move, {30, 40}}}, {}},
         {{true, true, false, {0, 0}},
          {false, false, true, {0, 0}},
          {false, false, false, {30, 40}}}},
        {"moves before a press merge into the last",
         {{{Ev::Move, {1, 2}}, {Ev::Move, {3, 4}}, {Ev::Move, {5, 6}}}},
         {{false, false, false, {5, 6}}}},
        {"a frame break splits a quick tap over two frames",
         {{{Ev::Down}, {Ev::Break}, {Ev::Up}}, {}},
         {{true, true, false, {0, 0}}, {false, false, true, {0, 0}}}},
        {"a release without a press is nothing", {{{Ev::Up}}}, {{false, false, false, {0, 0}}}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A scene for each case, so a held button or a moved pointer cannot leak into the next
        // one; the fixture's own scene plays no part here.
        Scene s;
        Input& in = s.Get<Input>();
        for (size_t f = 0; f < c.expected.size(); ++f) {
            // Guards the index, since a case may expect more frames than it has event lists.
            if (f < c.pushedBeforeFrame.size()) {
                for (const Ev& e : c.pushedBeforeFrame[f]) {
                    switch (e.kind) {
                        case Ev::Down:
                            in.PushMouseButton(true);
                            break;
                        case Ev::Up:
                            in.PushMouseButton(false);
                            break;
                        case Ev::Move:
                            in.PushPointerMoved(e.at);
                            break;
                        case Ev::Break:
                            in.PushFrameBreak();
                            break;
                    }
                }
            }
            s.Frame(1 / 60.0f);
            const ButtonFrame& x = c.expected[f];
            SCOPED_TRACE("frame " + std::to_string(f));
            EXPECT_EQ(in.GetMouseButtonDown(0), x.down);
            EXPECT_EQ(in.GetMouseButton(0), x.held);
            EXPECT_EQ(in.GetMouseButtonUp(0), x.up);
            EXPECT_EQ(in.mousePosition(), x.pointer);
        }
        // A case has to list enough frames to drain its queue. "a second press waits" needs three:
        // its second Down is still queued after frame 0.
        EXPECT_EQ(in.pendingEventCount(), 0);
    }
}

// The press is real for button 0, so a getter that ignored its index would fail here.
TEST_F(InputTest, OnlyButtonZeroExists) {
    input.PushMouseButton(true);
    Frame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_FALSE(input.GetMouseButtonDown(1));
    EXPECT_FALSE(input.GetMouseButton(2));
}

TEST_F(InputTest, TouchPhasesOverFrames) {
    input.PushTouch(7, TouchPhase::Began, {100, 100});
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 7);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    // A finger that has just landed has no earlier position to measure from.
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(0, 0));

    Frame();
    // No event came for the finger, so the frame itself derives Stationary; hosts cannot push that
    // phase.
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);

    input.PushTouch(7, TouchPhase::Moved, {110, 100});
    input.PushTouch(7, TouchPhase::Moved, {120, 95});  // merges with the first move
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(120, 95));
    // Measured from where the finger stood last frame, (100, 100), to the last merged move, (120,
    // 95). Counting from the first move, (110, 100), would give (10, -5).
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(20, -5));

    input.PushTouch(7, TouchPhase::Ended, {121, 95});
    Frame();
    ASSERT_EQ(input.touchCount(), 1);  // the ending frame still lists it
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    // The lift carries its own position, and the step to it still counts: 121 - 120 = 1.
    EXPECT_EQ(input.GetTouch(0).deltaPosition, glm::vec2(1, 0));

    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

// A touch has one phase per frame, so a finger tap takes two frames where a mouse tap fits in one.
// The button follows the finger: down in the first, up in the second.
TEST_F(InputTest, QuickFingerTapShowsEveryPhaseAndTheButton) {
    input.PushTouch(0, TouchPhase::Began, {40, 50});
    input.PushTouch(0, TouchPhase::Ended, {40, 50});
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_EQ(input.mousePosition(), glm::vec2(40, 50));
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    // The frame that reports the release no longer counts as held.
    EXPECT_FALSE(input.GetMouseButton(0));
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
}

// Both events carry the same position, yet the end must not swallow the move: the batch spreads
// over two frames, and the button stays held through the first of them.
TEST_F(InputTest, MovedThenEndedInOneBatchKeepsTheMoveFrame) {
    input.PushTouch(3, TouchPhase::Began, {0, 0});
    Frame();
    input.PushTouch(3, TouchPhase::Moved, {10, 0});
    input.PushTouch(3, TouchPhase::Ended, {10, 0});
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_TRUE(input.GetMouseButton(0));
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(input.GetMouseButtonUp(0));
}

TEST_F(InputTest, FirstFingerDrivesPointerSecondDoesNot) {
    input.PushTouch(1, TouchPhase::Began, {10, 10});
    Frame();
    input.PushTouch(2, TouchPhase::Began, {300, 300});
    Frame();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).fingerId, 1);  // touch-down order
    EXPECT_EQ(input.GetTouch(1).fingerId, 2);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    // The second finger's Began must not read as a new press while the first holds the button.
    EXPECT_FALSE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_EQ(input.mousePosition(), glm::vec2(10, 10));

    input.PushTouch(2, TouchPhase::Moved, {320, 300});
    Frame();
    EXPECT_EQ(input.mousePosition(), glm::vec2(10, 10));

    // The primary finger lifts: the button goes up; the remaining finger never takes over.
    input.PushTouch(1, TouchPhase::Ended, {10, 10});
    Frame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    input.PushTouch(2, TouchPhase::Moved, {340, 300});
    Frame();
    EXPECT_FALSE(input.GetMouseButton(0));
    // The pointer stays where the primary finger left it, although finger 2 is still down and
    // listed as a touch.
    EXPECT_EQ(input.mousePosition(), glm::vec2(10, 10));
    EXPECT_EQ(input.touchCount(), 1);

    // Once every finger is up, the next one drives again.
    input.PushTouch(2, TouchPhase::Ended, {340, 300});
    Frame();
    // A new id, 5, shows that the primary finger is chosen by landing when no other is down, not
    // by its number.
    input.PushTouch(5, TouchPhase::Began, {70, 80});
    Frame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_EQ(input.mousePosition(), glm::vec2(70, 80));
}

// The same rule as for the mouse: the press frame keeps the press point, so code that reads the
// position on button down sees where the touch began.
TEST_F(InputTest, PrimaryFingerMovesWaitAfterItsPress) {
    input.PushTouch(0, TouchPhase::Began, {0, 0});
    input.PushTouch(0, TouchPhase::Moved, {50, 0});
    Frame();
    EXPECT_EQ(input.mousePosition(), glm::vec2(0, 0));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    Frame();
    EXPECT_EQ(input.mousePosition(), glm::vec2(50, 0));
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
}

TEST_F(InputTest, KeysHeldAndQuickPresses) {
    input.PushKey(Key::KeypadPlus, true);
    Frame();
    EXPECT_TRUE(input.GetKey(Key::KeypadPlus));
    EXPECT_TRUE(input.GetKeyDown(Key::KeypadPlus));
    EXPECT_FALSE(input.GetKey(Key::KeypadMinus));
    Frame();
    EXPECT_TRUE(input.GetKey(Key::KeypadPlus));
    // Down is an edge: it is gone on the second frame while GetKey stays true.
    EXPECT_FALSE(input.GetKeyDown(Key::KeypadPlus));

    // Minus pressed and released in one frame, then pressed again: two frames.
    input.PushKey(Key::KeypadPlus, false);
    input.PushKey(Key::KeypadMinus, true);
    input.PushKey(Key::KeypadMinus, false);
    input.PushKey(Key::KeypadMinus, true);
    Frame();
    // Plus is released in the same frame as minus is tapped: the wait applies to minus alone,
    // whose second press has to follow its own release.
    EXPECT_FALSE(input.GetKey(Key::KeypadPlus));
    EXPECT_TRUE(input.GetKeyUp(Key::KeypadPlus));
    EXPECT_TRUE(input.GetKeyDown(Key::KeypadMinus));
    EXPECT_TRUE(input.GetKeyUp(Key::KeypadMinus));
    // After press and release the key is not held; the waiting second press must not show yet.
    EXPECT_FALSE(input.GetKey(Key::KeypadMinus));
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::KeypadMinus));
    EXPECT_TRUE(input.GetKey(Key::KeypadMinus));
}

// Order is kept within a source, not across them: a key pushed after a waiting mouse press still
// arrives in this frame.
TEST_F(InputTest, SourcesDoNotHoldEachOtherUp) {
    input.PushMouseButton(true);
    input.PushMouseButton(false);
    input.PushMouseButton(true);       // waits
    input.PushKey(Key::Escape, true);  // does not wait behind the mouse
    Frame();
    EXPECT_TRUE(input.GetKeyDown(Key::Escape));
    // What is left is the second mouse press.
    EXPECT_EQ(input.pendingEventCount(), 1);
}

TEST_F(InputTest, WheelTurnsAddUpPerFrameAndWaitForNothing) {
    EXPECT_EQ(input.mouseScrollDelta(), glm::vec2(0.0f));
    input.PushWheel({0.0f, 1.0f});
    input.PushMouseButton(true);
    input.PushMouseButton(false);
    input.PushMouseButton(true);  // waits for the next frame; the turns behind it do not
    input.PushWheel({0.5f, 2.0f});
    Frame();
    // The sum of both turns: 0 + 0.5 across and 1 + 2 along.
    EXPECT_EQ(input.mouseScrollDelta(), glm::vec2(0.5f, 3.0f));
    Frame();
    EXPECT_EQ(input.mouseScrollDelta(), glm::vec2(0.0f)) << "a turn counts in one frame only";
    input.PushWheel({0.0f, -1.0f});
    input.PushFrameBreak();
    input.PushWheel({0.0f, -4.0f});          // after a break: next frame
    input.PushWheel({std::nanf(""), 1.0f});  // refused
    Frame();
    // The break keeps the two turns apart; without it this frame would read -5.
    EXPECT_EQ(input.mouseScrollDelta(), glm::vec2(0.0f, -1.0f));
    Frame();
    // The turn with a NaN in x is dropped whole, its y as well: otherwise this would be -3.
    EXPECT_EQ(input.mouseScrollDelta(), glm::vec2(0.0f, -4.0f));
}

TEST_F(InputTest, BadEventsAreRefusedWithoutHarm) {
    input.PushTouch(1, TouchPhase::Stationary, {0, 0});  // derived only
    input.PushTouch(9, TouchPhase::Moved, {0, 0});       // never touched down
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_EQ(input.GetTouch(3).fingerId, 0);  // out of range: a default touch, one error line
    input.SetScreen(Screen{0, 100, 1.0f});
    // A width of 0 is refused, so the default screen stays in place.
    EXPECT_EQ(input.screen().width, Screen{}.width);
    input.SetScreen(Screen{800, 600, 2.0f});
    EXPECT_EQ(input.screen().height, 600);
    // ScreenOf reads the same screen, and the change shows without a frame in between.
    EXPECT_EQ(ScreenOf(scene).dpiScale, 2.0f);
    Screen odd(800, 600);
    // A bad density does not cost the whole screen: it is stored as 0, which makes the density
    // functions fall back on dpiScale.
    odd.dpi = -5.0f;
    input.SetScreen(odd);
    EXPECT_EQ(input.screen().dpi, 0.0f) << "a density below 0 is read as unknown";
}

// A known dpi is divided by 25.4, the millimetres in an inch; a dpi of 0 is replaced by 96 times
// dpiScale. The laptop gives 96 * 2 = 192 dots an inch, about 7.56 pixels a millimetre.
TEST(ScreenDensity, MillimetresFromTheDpiOrFromLayoutPoints) {
    struct Case {
        int width, height;
        float dpiScale, dpi;
        float pixelsPerMm;
    };
    const Case cases[] = {
        {1080, 2340, 1.0f, 403.0f, 403.0f / 25.4f},  // a phone that reports its glass
        {1920, 1080, 1.0f, 0.0f, 96.0f / 25.4f},     // a monitor that does not
        {2880, 1800, 2.0f, 0.0f, 192.0f / 25.4f},    // a dense laptop without a dpi
    };
    for (const Case& c : cases) {
        Screen screen(c.width, c.height, c.dpiScale);
        screen.dpi = c.dpi;
        EXPECT_FLOAT_EQ(PixelsPerMillimetre(screen), c.pixelsPerMm) << c.width;
    }
}

// Coming back ends whatever this scene believed was held, by way of the usual one-frame edges, so
// that code waiting for a release gets one. Events still queued when it was suspended are dropped.
TEST_F(InputTest, AKeptSceneLetsGoOfWhatIsHeldInItsFirstFrameBack) {
    input.PushTouch(1, TouchPhase::Began, {40, 40});
    input.PushKey(Key::Space, true);
    Frame();
    // The finger already holds the button here, so finger and mouse both press it; one frame back
    // has to let go of both.
    input.PushMouseButton(true);
    Frame();
    input.PushTouch(1, TouchPhase::Moved, {60, 40});  // pushed, never read by this scene
    input.PushKey(Key::A, true);
    scene.Suspend();
    scene.Resume();
    Frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Cancelled);
    EXPECT_EQ(input.GetTouch(0).position, glm::vec2(40, 40)) << "where it last was";
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_TRUE(input.GetKeyUp(Key::Space));
    EXPECT_FALSE(input.GetKey(Key::A)) << "what waited was the moment that left";
    Frame();
    // A cancelled touch is listed for one frame, just like an ended one.
    EXPECT_EQ(input.touchCount(), 0);
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_EQ(input.pendingEventCount(), 0);
}

// A known dpi wins: 160 / 403 is about 0.397, although dpiScale is 1. With dpi 0 the result is 1 /
// dpiScale, so 2.0 gives 0.5.
TEST(ScreenDensity, DragsAreMeasuredInDpOfTheReferenceDensity) {
    struct Case {
        const char* name;
        float dpiScale, dpi;
        float dpPerPixel;
    };
    const Case cases[] = {
        {"at the reference density a pixel is a dp", 1.0f, 160.0f, 1.0f},
        {"a plain screen of unknown density", 1.0f, 0.0f, 1.0f},
        {"a phone browser at 2.6 device pixels a CSS pixel", 2.6f, 416.0f, 160.0f / 416.0f},
        {"a phone that reports its glass", 1.0f, 403.0f, 160.0f / 403.0f},
        {"a dense laptop without a dpi: a layout point a dp", 2.0f, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen screen(1000, 1000, c.dpiScale);
        screen.dpi = c.dpi;
        EXPECT_FLOAT_EQ(DpPerPixel(screen), c.dpPerPixel);
    }
    // Exactly 1 where the figures were written: a game multiplying by it changes no bit there.
    Screen reference(1920, 1080);
    reference.dpi = kReferenceDpi;
    // EXPECT_EQ on purpose: EXPECT_FLOAT_EQ would let a result a few bits away from 1 pass.
    EXPECT_EQ(DpPerPixel(reference), 1.0f);
    EXPECT_EQ(DpPerPixel(Screen(1920, 1080)), 1.0f);
}

// ClaimFinger hands out the lowest free id, and a released one becomes free again only after a
// frame has run.
TEST_F(InputTest, ClaimedFingersAreNeverShared) {
    const int a = input.ClaimFinger();
    const int b = input.ClaimFinger();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    input.PushTouch(a, TouchPhase::Began, {1, 1});
    input.PushTouch(a, TouchPhase::Ended, {1, 1});
    input.ReleaseFinger(a);
    // Given back, but not within the frame of its lift.
    EXPECT_EQ(input.ClaimFinger(), 2);
    Frame();
    // 0 is free again and is taken first; 1 and 2 are still claimed, so the claim after it gets 3.
    EXPECT_EQ(input.ClaimFinger(), 0);
    EXPECT_EQ(input.ClaimFinger(), 3);
    input.ReleaseFinger(7);  // never claimed: one error line, no harm
    // The refused release adds nothing to the free ids, so counting goes on at 4.
    EXPECT_EQ(input.ClaimFinger(), 4);
}

// One bad coordinate is enough to refuse an event, whether it is x or y, infinite or NaN.
TEST_F(InputTest, PositionsThatAreNotFiniteAreRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    input.PushTouch(0, TouchPhase::Began, {inf, 1});
    input.PushTouch(1, TouchPhase::Began, {1, std::nanf("")});
    input.PushPointerMoved({-inf, 0});
    Frame();
    EXPECT_EQ(input.touchCount(), 0);
    // Covers the touch as well as the move: had finger 0 been accepted, it would have driven the
    // pointer.
    EXPECT_EQ(input.mousePosition(), glm::vec2(0.0f));
}

// Walks the values from 0 up to Count, so a key added before Count is tested without a change
// here.
TEST(KeyNames, RoundTripEveryKey) {
    for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
        const Key k = static_cast<Key>(i);
        // Starts as a value no key in the loop has, so a lookup that returns true without writing
        // its result is caught.
        Key back = Key::Count;
        ASSERT_TRUE(KeyFromName(KeyName(k), &back)) << KeyName(k);
        EXPECT_EQ(back, k);
    }
    Key unused;
    EXPECT_FALSE(KeyFromName("NoSuchKey", &unused));
    // Pins one actual spelling; the round trip alone would accept any set of distinct names.
    EXPECT_EQ(KeyName(Key::KeypadPlus), "KeypadPlus");
}

}  // namespace
}  // namespace hk
