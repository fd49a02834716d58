// Overlay: anchor layout, canvas scaling on phone, tablet and desktop screens, the pointer-over
// test, press dispatch to the topmost button, scripted presses through the input path.

#include "platform/ui/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/input.h"

namespace hk {
namespace {

// Field order matters: the tables below fill this by position, so swapping two fields of the same
// type would compile and quietly change each case. Both anchors are fractions of the parent;
// anchoredPosition and sizeDelta are in canvas units, which are pixels on the fixture's default
// canvas.
struct Layout {
    glm::vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
};

// One scene with a single canvas on a 1000 x 500 screen at density 1, where a canvas unit is one
// pixel. Rectangles can be read straight after an element is made, because layout is worked out on
// demand; pointer and touch input needs a Frame() to be taken in.
class OverlayTest : public ::testing::Test {
protected:
    // The canvas gets a UiRect so tests can ask for its rectangle, but no layout is set on it: a
    // canvas takes the screen as its rectangle.
    OverlayTest() {
        input.SetScreen(Screen{1000, 500, 1.0f});
        canvas = scene.CreateNode("Canvas");
        canvas->AddComponent<UiCanvas>();
        canvas->AddComponent<UiRect>();
    }
    // Makes a child of the given parent and copies the five layout values over unchanged. A new
    // element comes after its earlier siblings, so the order of calls is also the drawing order,
    // the last one on top.
    NodeHandle Element(NodeHandle parent, const char* name, Layout l) {
        NodeHandle n = scene.CreateNode(name, parent);
        UiRect* r = n->AddComponent<UiRect>();
        r->anchorMin = l.anchorMin;
        r->anchorMax = l.anchorMax;
        r->pivot = l.pivot;
        r->anchoredPosition = l.anchoredPosition;
        r->sizeDelta = l.sizeDelta;
        return n;
    }
    // A button at the given pixel rectangle (corner-anchored at the bottom-left).
    UiButton* Button(NodeHandle parent, const char* name, glm::vec2 min, glm::vec2 size,
                     int* clicks) {
        // With both anchors and the pivot at zero, the anchored position is the bottom-left corner
        // and sizeDelta is the whole size. On a scaled canvas the same numbers are units, not
        // pixels.
        NodeHandle n = Element(parent, name, {{0, 0}, {0, 0}, {0, 0}, min, size});
        n->AddComponent<UiImage>();
        UiButton* b = n->AddComponent<UiButton>();
        // The listener keeps the pointer, not a copy of the count, so the caller's int has to
        // outlive every click made on this button.
        b->AddOnClick([clicks] { ++*clicks; });
        return b;
    }
    // Queues a move, a press and a release, then runs one frame. Both button edges fall in that
    // single frame and still count as a full click; tests that look at the state between press and
    // release push the events themselves, with a frame after each.
    void Tap(glm::vec2 at) {
        input.PushPointerMoved(at);
        input.PushMouseButton(true);
        input.PushMouseButton(false);
        Frame();
    }
    // One step of a sixtieth of a second. Queued input is taken in, the overlay dispatches
    // presses, and at the end the nodes are moved to match the layout.
    void Frame() { scene.Frame(1 / 60.0f); }

    // Declared before the two references, whose initialisers ask the scene for its input and
    // overlay. Members are built in declaration order, so moving this below them would use a scene
    // that does not exist yet.
    Scene scene;
    Input& input = scene.Get<Input>();
    Overlay& overlay = scene.Get<Overlay>();
    NodeHandle canvas;
};

// Compares position and size with gtest's float tolerance of a few units in the last place, which
// is enough for the rounding in fractional anchors. Scaled canvases need the wider EXPECT_NEAR.
void ExpectRect(const Rect& r, glm::vec2 min, glm::vec2 size) {
    EXPECT_FLOAT_EQ(r.min.x, min.x);
    EXPECT_FLOAT_EQ(r.min.y, min.y);
    EXPECT_FLOAT_EQ(r.size.x, size.x);
    EXPECT_FLOAT_EQ(r.size.y, size.y);
}

// ---- Layout ----

TEST_F(OverlayTest, AnchorPlacementTable) {
    // Each case gives the rectangle's corner and size, and the pivot point separately, as the two
    // differ unless the pivot is zero.
    struct Case {
        const char* name;
        Layout layout;
        glm::vec2 min, size, pivotPoint;
    };
    // Size is the anchor box plus sizeDelta. The pivot point is the anchor box at the pivot's
    // fraction plus anchoredPosition, and the corner lies pivot times size before it. For the
    // bottom bar: the box is 1000 x 0, so the size is 900 x 80; the pivot point is (500, 10), and
    // the corner is 500 - 0.5 * 900 = 50 across and 10 up.
    const std::vector<Case> cases = {
        {"stretched",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
         {0, 0},
         {1000, 500},
         {500, 250}},
        {"stretched with insets",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}},
         {10, 20},
         {980, 460},
         {500, 250}},
        {"stretched, shifted",
         {{0, 0}, {1, 1}, {0, 0}, {30, -10}, {0, 0}},
         {30, -10},
         {1000, 500},
         {30, -10}},
        {"bottom-left corner",
         {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}},
         {10, 20},
         {100, 50},
         {10, 20}},
        {"top-right corner",
         {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}},
         {890, 440},
         {100, 50},
         {990, 490}},
        {"centre",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}},
         {450, 225},
         {100, 50},
         {500, 250}},
        {"top-left pivot on a point",
         {{0.25f, 0.75f}, {0.25f, 0.75f}, {0, 1}, {5, -5}, {40, 50}},
         {255, 320},
         {40, 50},
         {255, 370}},
        {"bottom bar stretched across",
         {{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-100, 80}},
         {50, 10},
         {900, 80},
         {500, 10}},
        {"right column stretched up",
         {{1, 0}, {1, 1}, {1, 0.5f}, {0, 0}, {120, -100}},
         {880, 50},
         {120, 400},
         {1000, 250}},
        {"anchor box inside the parent",
         {{0.1f, 0.2f}, {0.3f, 0.6f}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
         {100, 100},
         {200, 200},
         {200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The elements of earlier cases stay under the same canvas. That does no harm, since a
        // rectangle depends on the parent and not on siblings.
        NodeHandle n = Element(canvas, c.name, c.layout);
        const UiRect* r = n->GetComponent<UiRect>();
        // Read without running a frame: rect() works from the fields as they stand now.
        ExpectRect(r->rect(), c.min, c.size);
        EXPECT_FLOAT_EQ(r->worldPosition().x, c.pivotPoint.x);
        EXPECT_FLOAT_EQ(r->worldPosition().y, c.pivotPoint.y);
    }
}

// Each level is placed in the rectangle of the one above. The panel spans (10, 20) to (110, 70),
// its centre is (60, 45), and so the 20 x 10 child starts at (50, 40); the filler loses 4 each way
// around the same centre and starts at (52, 42).
TEST_F(OverlayTest, NestedElementsLayOutInsideTheirParent) {
    NodeHandle panel = Element(canvas, "Panel", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}});
    NodeHandle child =
        Element(panel, "Child", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 10}});
    NodeHandle filler = Element(child, "Filler", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-4, -4}});
    // A node without a UiRect passes its parent's rectangle on, so the element inside it finds the
    // panel's top-right corner (110, 70) and starts 10 below and left of it.
    NodeHandle plain = scene.CreateNode("NoRect", panel);  // covers its parent
    NodeHandle inPlain = Element(plain, "InPlain", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10}});
    ExpectRect(child->GetComponent<UiRect>()->rect(), {50, 40}, {20, 10});
    ExpectRect(filler->GetComponent<UiRect>()->rect(), {52, 42}, {16, 6});
    ExpectRect(inPlain->GetComponent<UiRect>()->rect(), {100, 60}, {10, 10});
    // The canvas's own rectangle is the screen whatever its UiRect says.
    canvas->GetComponent<UiRect>()->sizeDelta = {5, 5};
    // The 5 x 5 sizeDelta is ignored, so nothing set on a canvas's own rectangle can shrink the
    // area its children are laid out in.
    ExpectRect(canvas->GetComponent<UiRect>()->rect(), {0, 0}, {1000, 500});
}

TEST_F(OverlayTest, LayoutFollowsTheScreenSize) {
    NodeHandle n =
        Element(canvas, "Marker", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}});
    UiRect* r = n->GetComponent<UiRect>();
    r->AnchorAt({0.25f, 0.1f});
    EXPECT_EQ(r->worldPosition(), glm::vec3(250, 50, 0));
    input.SetScreen(Screen{2000, 1000, 2.0f});
    EXPECT_EQ(r->worldPosition(), glm::vec3(500, 100, 0));
}

TEST_F(OverlayTest, ElementsThatKeepToTheSafeAreaFlipAndSlideBackInside) {
    // 1000 x 500 with a notch 40 px down the left and a 30 px strip at the top.
    Screen screen{1000, 500, 1.0f};
    // The order is left, bottom, right, top. The safe area is therefore x from 40 to 1000 and y
    // from 10 to 470, the limits behind all the expected corners below.
    screen.safeInsets = {40.0f, 10.0f, 0.0f, 30.0f};
    input.SetScreen(screen);
    // A pivot outside 0 to 1 holds the element off its point by a gap: -0.2 on a width of 100
    // leaves 20 pixels between the point and the near edge.
    struct Case {
        const char* name;
        glm::vec2 anchor, pivot, size;
        bool flip;
        glm::vec2 min;  // where it is drawn
    };
    // A flip mirrors the pivot about the middle, so -0.2 becomes 1.2: the point 950 gives a start
    // of 970 unflipped, ending at 1070, and 830 flipped. The 900 wide element has a gap of 180;
    // slid to x 100 it would cover its point at 500, so the same gap is used upwards, 150 + 180 =
    // 330. With the point at 400 that would start at 580, so it goes below: 400 - 180 - 50 = 170.
    const Case cases[] = {
        {"inside: untouched", {0.5f, 0.5f}, {-0.2f, 0.5f}, {100, 50}, true, {520, 225}},
        {"off the right: flips to the point's left",
         {0.95f, 0.5f},
         {-0.2f, 0.5f},
         {100, 50},
         true,
         {830, 225}},
        {"off the right, no flip: slides in",
         {0.95f, 0.5f},
         {-0.2f, 0.5f},
         {100, 50},
         false,
         {900, 225}},
        {"flipped still out: slides the rest",
         {0.1f, 0.5f},
         {-0.2f, 0.5f},
         {900, 50},
         true,
         {100, 225}},
        {"too wide for either side: above its point, not over it",
         {0.5f, 0.3f},
         {-0.2f, 0.5f},
         {900, 50},
         true,
         {100, 330}},
        {"and below it where above has no room",
         {0.5f, 0.8f},
         {-0.2f, 0.5f},
         {900, 50},
         true,
         {100, 170}},
        {"under the notch", {0.0f, 0.5f}, {0.0f, 0.5f}, {100, 50}, true, {40, 225}},
        {"over the top strip", {0.5f, 1.0f}, {0.5f, 1.0f}, {100, 50}, false, {450, 420}},
        {"below the bottom inset", {0.5f, 0.0f}, {0.5f, 0.0f}, {100, 50}, false, {450, 10}},
        {"above the top, flips down", {0.5f, 0.9f}, {0.5f, -0.1f}, {100, 50}, true, {450, 395}},
        {"taller than the safe area: top edge kept",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 600},
         false,
         {450, -130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both anchors are the same point, so the element's size is just sizeDelta and only its
        // position can be affected by the safe area.
        NodeHandle n = Element(canvas, c.name, {c.anchor, c.anchor, c.pivot, {0, 0}, c.size});
        UiRect* r = n->GetComponent<UiRect>();
        r->keepInSafeArea = true;
        r->flipToFit = c.flip;
        ExpectRect(r->rect(), c.min, c.size);
        // Its fields say what the game set; only the drawing moved.
        EXPECT_EQ(r->anchorMin, c.anchor);
        // Writing the corrected place back into the fields would make the next layout start from
        // it, and the element could not return to its point when room came back.
        EXPECT_EQ(r->anchoredPosition, glm::vec2(0.0f));
        // Children follow their parent where it is drawn.
        NodeHandle child =
            Element(n, "Child", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}});
        // The child is 10 x 10 and centred, so its corner is the parent's drawn centre less 5 on
        // each axis. Were it laid out from the parent's uncorrected place, it would come apart
        // from it in each case that moves.
        ExpectRect(child->GetComponent<UiRect>()->rect(), c.min + 0.5f * c.size - 5.0f, {10, 10});
        // With the flag off the plain anchor formula holds again, even where flipToFit is still
        // set: a flip takes place only as part of keeping to the safe area.
        r->keepInSafeArea = false;
        const glm::vec2 pivotPoint = c.anchor * glm::vec2(1000, 500);
        ExpectRect(r->rect(), pivotPoint - c.size * c.pivot, c.size);
    }
}

// The element is held to the overlap of the safe area and the room, here x 40 to 600 and y 100 to
// 400. Its point is (900, 450), so a 100 x 50 panel slides back to (500, 350).
TEST_F(OverlayTest, AnElementCanKeepInsideAnotherElementsRoomWithinTheSafeArea) {
    Screen screen{1000, 500, 1.0f};
    screen.safeInsets = {40.0f, 0.0f, 0.0f, 0.0f};
    input.SetScreen(screen);
    // A room from x 0 to 600, y 100 to 400: its left part lies under the notch.
    NodeHandle room = Element(canvas, "Room", {{0, 0}, {0, 0}, {0, 0}, {0, 100}, {600, 300}});
    NodeHandle panel =
        Element(canvas, "Panel", {{0.9f, 0.9f}, {0.9f, 0.9f}, {0, 0}, {0, 0}, {100, 50}});
    UiRect* r = panel->GetComponent<UiRect>();
    r->keepInSafeArea = true;
    // The bound is another element's rectangle, not a parent link: the room is a sibling, and the
    // panel's anchors still refer to the canvas.
    r->keepInside = Ref<UiRect>(room->GetComponent<UiRect>());
    ExpectRect(r->rect(), {500, 350}, {100, 50});
    r->AnchorAt({0.0f, 0.0f});
    ExpectRect(r->rect(), {40, 100}, {100, 50});  // the notch and the room's floor both count
    room->SetActive(false);                       // a room that is not drawn still bounds it
    ExpectRect(r->rect(), {40, 100}, {100, 50});
    // An empty reference lifts the room's bound and leaves the safe area's, so y falls to 0 while
    // x stays at 40, clear of the notch.
    r->keepInside = Ref<UiRect>();
    ExpectRect(r->rect(), {40, 0}, {100, 50});
}

// Insets that would take more than half the width are scaled down together, keeping their
// proportion: 600 and 400 become 300 and 200, which leaves 500 starting at 300. A negative inset
// and one that is not a number count as zero, so the full height stays.
TEST_F(OverlayTest, SafeInsetsThatLeaveTooLittleAreScaledDown) {
    Screen screen{1000, 500, 1.0f};
    screen.safeInsets = {600.0f, -5.0f, 400.0f, std::nanf("")};
    input.SetScreen(screen);
    const Rect safe = SafeAreaOf(input.screen());
    ExpectRect(safe, {300, 0}, {500, 500});
}

TEST_F(OverlayTest, ClaimedEdgesShrinkTheSafeAreaForElementsThatFillOrKeepToIt) {
    // 1000 x 500, a 40 px notch on the left; an advert claims 60 px along the bottom.
    Screen screen{1000, 500, 1.0f};
    screen.safeInsets = {40.0f, 10.0f, 0.0f, 0.0f};
    input.SetScreen(screen);
    NodeHandle area = Element(canvas, "SafeArea", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}});
    UiRect* safe = area->GetComponent<UiRect>();
    // The 10 x 10 layout given above is ignored once this is set: the element takes the safe area
    // as its rectangle, and its children are laid out from that corner.
    safe->fillSafeArea = true;
    NodeHandle corner = Element(area, "Corner", {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {100, 50}});
    NodeHandle low = Element(canvas, "Low", {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {100, 50}});
    low->GetComponent<UiRect>()->keepInSafeArea = true;

    ExpectRect(safe->rect(), {40, 10}, {960, 490});
    ExpectRect(corner->GetComponent<UiRect>()->rect(), {45, 15}, {100, 50});
    // Claims are kept by name, and a claim is combined with the device's inset by taking the
    // deeper of the two. The bottom edge is at 60, not at 60 + 20 or 60 + 10.
    overlay.ClaimEdge("banner", ScreenEdge::Bottom, 60.0f);
    overlay.ClaimEdge("other", ScreenEdge::Bottom, 20.0f);  // the deepest claim counts
    // This reports the claims without the device's own insets; SafeAreaOf(scene) is what joins the
    // two.
    EXPECT_EQ(overlay.claimedInsets().bottom, 60.0f);
    ExpectRect(SafeAreaOf(scene), {40, 60}, {960, 440});
    ExpectRect(safe->rect(), {40, 60}, {960, 440});
    ExpectRect(corner->GetComponent<UiRect>()->rect(), {45, 65}, {100, 50});
    ExpectRect(low->GetComponent<UiRect>()->rect(), {450, 60}, {100, 50});
    overlay.ClaimEdge("banner", ScreenEdge::Bottom, 0.0f);  // given back
    // Claiming zero gives an edge back for that name alone. The other claim of 20 now decides,
    // being deeper than the device's inset of 10; when it goes too, the 10 is left.
    ExpectRect(safe->rect(), {40, 20}, {960, 480});
    overlay.ClaimEdge("other", ScreenEdge::Bottom, 0.0f);
    ExpectRect(low->GetComponent<UiRect>()->rect(), {450, 10}, {100, 50});
}

// Layout and ownership part ways here: the face takes its rectangle from the slot, but it remains
// a child of the button, and a press travels up the node tree, not to the slot.
TEST_F(OverlayTest, AnElementPlacedInAnotherStandsThereAndStillPressesItsParent) {
    // The button's node follows a point; its face is placed in a corner slot.
    int clicks = 0;
    // A size of zero keeps the button's own node from being pressed, so each click counted below
    // must have come by way of the face.
    UiButton* button = Button(canvas, "Follower", {300, 300}, {0, 0}, &clicks);
    // Anchored to the bottom-right corner and drawn in by 20, so it spans (880, 20) to (980, 120).
    // Its centre (930, 70) is where the taps and the scripted press go.
    NodeHandle slot = Element(canvas, "Slot", {{1, 0}, {1, 0}, {1, 0}, {-20, 20}, {100, 100}});
    NodeHandle face =
        Element(button->nodeHandle(), "Face", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    face->GetComponent<UiRect>()->placeIn = slot->GetComponent<UiRect>();
    face->AddComponent<UiImage>();
    Frame();
    ExpectRect(face->GetComponent<UiRect>()->rect(), {880, 20}, {100, 100});
    button->node().GetComponent<UiRect>()->SetWorldPosition({100, 400, 0});  // the node moves on
    ExpectRect(face->GetComponent<UiRect>()->rect(), {880, 20}, {100, 100});
    Tap({930, 70});
    EXPECT_EQ(clicks, 1) << "a press on the face reaches its parent's button";
    ASSERT_TRUE(overlay.PressButtonByName("Follower"));
    // A scripted press takes two frames, down in the first and up in the second, and the click
    // comes with the release.
    Frame();
    Frame();
    EXPECT_EQ(clicks, 2) << "a scripted press lands on the face";
    // The node itself has no size: a press on its point is no press on the button, and where a
    // press reaches it is the face.
    const glm::vec2 point(button->node().GetComponent<UiRect>()->worldPosition());
    EXPECT_FALSE(overlay.IsPointOverOverlay(point));
    Tap(point);
    EXPECT_EQ(clicks, 2);
    // The answer is optional because a name may have no place to press. Here it is the centre of
    // the face, not the node's own point at (100, 400).
    const std::optional<glm::vec2> at = overlay.PressPoint("Follower");
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, glm::vec2(930, 70));
}

TEST_F(OverlayTest, AnElementThatGivesWayIsNeitherDrawnNorPressedWhileTheOtherShows) {
    int clicks = 0;
    NodeHandle controls = Element(canvas, "Controls", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    Button(controls, "Play", {100, 100}, {100, 50}, &clicks);
    // The panel is 10 x 10 in the middle of the screen, far from the button at (100, 100), and has
    // no image. It can't cover the button, so what stops the presses below is givesWayTo alone.
    NodeHandle panel =
        Element(canvas, "Panel", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}});
    panel->SetActive(false);
    // Set on the container, it applies to everything below it: the button itself has no such list.
    controls->GetComponent<UiRect>()->givesWayTo = {panel};
    Node* play = scene.Find("Play").get();
    // IsShown also weighs what an element gives way to, while activeInHierarchy reads just the
    // active flags. Code that must know whether a player sees something needs the first.
    EXPECT_TRUE(IsShown(*play));
    panel->SetActive(true);  // at once, without a frame in between
    EXPECT_FALSE(IsShown(*play));
    EXPECT_TRUE(play->activeInHierarchy()) << "its own active flags stay as they are";
    EXPECT_FALSE(overlay.IsPointOverOverlay({150, 125}));
    int drawn = 0;
    // The walk used for drawing leaves out the hidden button too, so drawing and pressing agree on
    // what is there.
    overlay.ForEachElement([&](Node& n, const Rect&) { drawn += n.name == "Play"; });
    EXPECT_EQ(drawn, 0);
    Tap({150, 125});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(overlay.ClickIfReachable("Play"));
    panel->SetActive(false);
    Tap({150, 125});
    EXPECT_EQ(clicks, 1);
}

// The position given is where the pivot goes, whatever the anchors, the offset or the parent's
// size. With a pivot of 0.2 on a width of 64, the left edge lies 12.8 before the target.
TEST_F(OverlayTest, SetWorldPositionPutsThePivotThere) {
    NodeHandle panel = Element(canvas, "Panel", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {-200, -100}});
    NodeHandle button =
        Element(panel, "Oil", {{0.3f, 0.8f}, {0.3f, 0.8f}, {0.2f, 0.7f}, {3, 4}, {64, 64}});
    UiRect* r = button->GetComponent<UiRect>();
    r->SetWorldPosition({321.5f, 123.25f, 7.0f});
    const glm::vec3 p = r->worldPosition();
    EXPECT_FLOAT_EQ(p.x, 321.5f);
    EXPECT_FLOAT_EQ(p.y, 123.25f);
    // Depth is no part of the layout: z is kept exactly as given and comes through the frame's end
    // unchanged.
    EXPECT_EQ(p.z, 7.0f);
    EXPECT_FLOAT_EQ(r->rect().min.x, 321.5f - 64 * 0.2f);
    // The node mirrors the layout once the frame ends.
    Frame();
    // Until a frame has run, the node's position may lag behind the layout. Code that needs the
    // place at once should ask the UiRect.
    EXPECT_FLOAT_EQ(button->position().x, 321.5f);
    EXPECT_FLOAT_EQ(button->position().y, 123.25f);
    EXPECT_EQ(button->position().z, 7.0f);
}

// ---- Pointer-over test ----

TEST_F(OverlayTest, PointerOverTakesOnlyActivePointerTargets) {
    auto image = [&](const char* name, glm::vec2 min, bool raycast) {
        NodeHandle n = Element(canvas, name, {{0, 0}, {0, 0}, {0, 0}, min, {100, 100}});
        n->AddComponent<UiImage>()->raycastTarget = raycast;
        return n;
    };
    image("Panel", {0, 0}, true);
    image("Decoration", {200, 0}, false);
    NodeHandle hidden = image("Hidden", {400, 0}, true);
    hidden->SetActive(false);
    NodeHandle disabled = image("Disabled", {600, 0}, true);
    disabled->GetComponent<UiImage>()->enabled = false;
    NodeHandle label = Element(canvas, "Label", {{0, 0}, {0, 0}, {0, 0}, {800, 0}, {100, 100}});
    label->AddComponent<UiText>()->text = "Gold";
    NodeHandle bare = Element(canvas, "Bare", {{0, 0}, {0, 0}, {0, 0}, {0, 200}, {100, 100}});
    bare->AddComponent<UiButton>();  // a button is a target without an image
    // Active in its own right, but under a hidden parent; the point (450, 50) must miss both.
    NodeHandle inHidden = Element(hidden, "InHidden", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    inHidden->AddComponent<UiImage>();

    struct Case {
        glm::vec2 at;
        bool over;
    };
    // The edges belong to the rectangle: (0, 0) and (100, 100) both hit the first panel and (101,
    // 50) misses it.
    const std::vector<Case> cases = {
        {{50, 50}, true},   {{0, 0}, true},      {{100, 100}, true}, {{101, 50}, false},
        {{250, 50}, false}, {{450, 50}, false},  {{650, 50}, false}, {{850, 50}, false},
        {{50, 250}, true},  {{500, 400}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlay.IsPointOverOverlay(c.at), c.over) << c.at.x << "," << c.at.y;
    }
    // The test without an argument uses the input's pointer, which takes up a pushed move when the
    // next frame runs.
    input.PushPointerMoved({50, 250});
    Frame();
    EXPECT_TRUE(overlay.IsPointerOverOverlay());
    input.PushPointerMoved({250, 50});
    Frame();
    EXPECT_FALSE(overlay.IsPointerOverOverlay());
}

// Switching off the canvas takes all of its elements out of the pointer test at once, with no
// frame needed.
TEST_F(OverlayTest, InactiveCanvasIsNoTarget) {
    NodeHandle n = Element(canvas, "Panel", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    n->AddComponent<UiImage>();
    EXPECT_TRUE(overlay.IsPointOverOverlay({10, 10}));
    canvas->SetActive(false);
    EXPECT_FALSE(overlay.IsPointOverOverlay({10, 10}));
}

// ---- Dispatch ----

TEST_F(OverlayTest, LaterSiblingIsOnTop) {
    int below = 0, above = 0;
    Button(canvas, "Below", {0, 0}, {200, 200}, &below);
    Button(canvas, "Above", {100, 100}, {200, 200}, &above);
    Tap({150, 150});
    EXPECT_EQ(below, 0);
    EXPECT_EQ(above, 1);
    Tap({50, 50});
    EXPECT_EQ(below, 1);
    EXPECT_EQ(above, 1);
}

// Two lookups with different answers: TargetAt gives the topmost element that takes the pointer,
// here the fill, and ButtonAt climbs from it to the button that owns it. Dispatch follows the
// second.
TEST_F(OverlayTest, PressesReachTheButtonThroughItsChildren) {
    int clicks = 0;
    UiButton* b = Button(canvas, "Oil", {0, 0}, {200, 200}, &clicks);
    NodeHandle fill = Element(b->nodeHandle(), "Fill", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    fill->AddComponent<UiImage>();
    EXPECT_EQ(overlay.TargetAt({50, 50}), fill);
    EXPECT_EQ(overlay.ButtonAt({50, 50}), b);
    Tap({50, 50});
    EXPECT_EQ(clicks, 1);
}

// The topmost target decides and a press does not fall through it. A panel with no button, or a
// button that can't be used, still stops the press; an image that takes no pointer is passed over.
TEST_F(OverlayTest, ThingsOnTopSwallowPresses) {
    struct Case {
        const char* name;
        bool coverIsButton, coverInteractable, coverRaycast;
        int expectedBelow;
    };
    const std::vector<Case> cases = {
        {"panel image over the button", false, true, true, 0},
        {"decoration that takes no pointer", false, true, false, 1},
        {"non-interactable button on top", true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A scene for each case, so that no cover from an earlier case is left lying over the
        // button.
        Scene s;
        Input& in = s.Get<Input>();
        in.SetScreen(Screen{1000, 500, 1.0f});
        NodeHandle root = s.CreateNode("Canvas");
        root->AddComponent<UiCanvas>();
        int below = 0, cover = 0;
        NodeHandle b = s.CreateNode("Button", root);
        UiRect* br = b->AddComponent<UiRect>();
        br->Stretch();
        b->AddComponent<UiButton>()->AddOnClick([&] { ++below; });
        NodeHandle top = s.CreateNode("Cover", root);
        top->AddComponent<UiRect>()->Stretch();
        top->AddComponent<UiImage>()->raycastTarget = c.coverRaycast;
        // For the first two cases the cover is a plain image and coverInteractable is not read.
        if (c.coverIsButton) {
            UiButton* tb = top->AddComponent<UiButton>();
            tb->interactable = c.coverInteractable;
            tb->AddOnClick([&] { ++cover; });
        }
        s.Get<Overlay>();
        in.PushPointerMoved({500, 250});
        in.PushMouseButton(true);
        in.PushMouseButton(false);
        s.Frame(1 / 60.0f);
        EXPECT_EQ(below, c.expectedBelow);
        // The cover stays at zero in each case: where it is a button it is not interactable, so it
        // swallows the press without clicking.
        EXPECT_EQ(cover, 0);
    }
}

// A click needs three things: the press began on the button, the release is over it, and it was
// usable at both moments. The parts below break one of these at a time and then keep all three.
TEST_F(OverlayTest, ClickNeedsReleaseOverTheSameUsableButton) {
    int a = 0, b = 0;
    UiButton* buttonA = Button(canvas, "A", {0, 0}, {100, 100}, &a);
    Button(canvas, "B", {200, 0}, {100, 100}, &b);

    // Down on A, up on B: nobody clicks.
    input.PushPointerMoved({50, 50});
    input.PushMouseButton(true);
    Frame();
    // A press shows at once, before it is known whether it will end as a click; the tint is read
    // from the same state.
    EXPECT_TRUE(buttonA->pressed());
    EXPECT_EQ(buttonA->tint(), buttonA->colors.pressed);
    input.PushPointerMoved({250, 50});
    Frame();
    input.PushMouseButton(false);
    Frame();
    EXPECT_FALSE(buttonA->pressed());
    EXPECT_EQ(a + b, 0);

    // Down on A, made non-interactable before the release: no click.
    input.PushPointerMoved({50, 50});
    input.PushMouseButton(true);
    Frame();
    // Changed between the two edges, so the press was a good one and it is the check at the
    // release that refuses it.
    buttonA->interactable = false;
    input.PushMouseButton(false);
    Frame();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(buttonA->tint(), buttonA->colors.disabled);

    // Down on a non-interactable A, made interactable before the release: still no click.
    input.PushMouseButton(true);
    Frame();
    buttonA->interactable = true;
    input.PushMouseButton(false);
    Frame();
    EXPECT_EQ(a, 0);

    // Down and up on A over two frames: one click, on the release frame.
    input.PushMouseButton(true);
    Frame();
    EXPECT_EQ(a, 0);
    input.PushMouseButton(false);
    Frame();
    EXPECT_EQ(a, 1);
}

// With a slop, moving further than it from the starting point spoils the press for good. With a
// slop of zero there is no distance limit and the ordinary click rule is all that counts.
TEST_F(OverlayTest, AButtonWithATapSlopTakesTapsButNeverDrags) {
    // 96 dpi here: 2 mm is 7.6 pixels.
    struct Case {
        const char* name;
        float slop;
        std::vector<glm::vec2> path;  // down at the first point, moved through, up at the last
        int clicks;
    };
    // The wobble goes 5 across and 2 up, about 5.4 pixels, and stays under the 7.6 limit. The
    // stray press goes 30 pixels away and is refused even though it ends where it began. The long
    // drag ends at x 160, still on the 200 wide button, so without a slop it clicks.
    const Case cases[] = {
        {"a still tap", 2.0f, {{50, 50}}, 1},
        {"a tap that wobbles a little", 2.0f, {{50, 50}, {55, 52}, {53, 50}}, 1},
        {"a drag across it", 2.0f, {{20, 50}, {90, 50}, {160, 50}}, 0},
        {"a press that strays and comes back", 2.0f, {{50, 50}, {80, 50}, {50, 50}}, 0},
        {"a touch that began outside and ended on it", 2.0f, {{300, 50}, {150, 50}, {50, 50}}, 0},
        {"without a slop, a drag across it clicks", 0.0f, {{20, 50}, {90, 50}, {160, 50}}, 1},
        {"without a slop, one from outside does not", 0.0f, {{300, 50}, {50, 50}}, 0},
    };
    int clicks = 0;
    UiButton* button = Button(canvas, "Banner", {0, 0}, {200, 200}, &clicks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One button serves the whole table, so the count starts afresh for each case and the slop
        // is set anew.
        clicks = 0;
        button->tapSlopMillimetres = c.slop;
        input.PushPointerMoved(c.path.front());
        input.PushMouseButton(true);
        Frame();
        // Begins at the second point, as the first was the press. Each move gets a frame of its
        // own, so the overlay sees the path and not just its end; a single-point path skips the
        // loop.
        for (size_t i = 1; i < c.path.size(); ++i) {
            input.PushPointerMoved(c.path[i]);
            Frame();
        }
        input.PushMouseButton(false);
        Frame();
        EXPECT_EQ(clicks, c.clicks);
    }
}

// Suspending drops the press straight away. If it were kept, the release seen after the return
// could click a button the player had let go of long before.
TEST_F(OverlayTest, APressUnderWayWhenTheSceneIsKeptClicksNothingWhenItIsBack) {
    int clicks = 0;
    UiButton* button = Button(canvas, "Go", {0, 0}, {200, 200}, &clicks);
    input.PushPointerMoved({50, 50});
    input.PushMouseButton(true);
    Frame();
    EXPECT_TRUE(button->pressed());
    scene.Suspend();
    EXPECT_FALSE(button->pressed());
    scene.Resume();
    Frame();  // the button is let go here
    input.PushMouseButton(true);
    input.PushMouseButton(false);
    Frame();
    EXPECT_EQ(clicks, 1) << "only the press made after its return clicks";
}

// The canvas's sortingOrder comes before the order of creation: the popup at 5 lies over the
// canvas at -1 although that one was made later.
TEST_F(OverlayTest, HigherSortingOrderCanvasIsOnTop) {
    int low = 0, high = 0;
    NodeHandle second = scene.CreateNode("Popup");
    second->AddComponent<UiCanvas>()->sortingOrder = 5;
    Button(second, "High", {0, 0}, {100, 100}, &high);
    // Created later but with a lower order: drawn first, so underneath.
    NodeHandle third = scene.CreateNode("Hud");
    third->AddComponent<UiCanvas>()->sortingOrder = -1;
    Button(third, "Low", {0, 0}, {100, 100}, &low);
    Tap({50, 50});
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 0);
}

// A button can call a plain function or an operation that a component has bound under a name. Both
// sorts sit on one button here, and one tap runs them all.
TEST_F(OverlayTest, ClickCallsNamedOperations) {
    class Menu : public Component {
    public:
        HK_COMPONENT(Menu)
        Menu() {
            // The name given here is what the button looks up when clicked. It is a string, so a
            // misspelt one shows up at run time and not when compiling.
            Bind("StartGame", [this] { ++started; });
        }
        int started = 0;
    };
    NodeHandle controller = scene.CreateNode("Controller");
    Menu* menu = controller->AddComponent<Menu>();
    int direct = 0;
    UiButton* b = Button(canvas, "Start", {0, 0}, {100, 100}, &direct);
    // The listener is given the component's handle and not its pointer, and the operation is named
    // by text.
    b->AddOnClick(menu->handle(), "StartGame");
    b->AddOnClick(menu->handle(), "NoSuchOperation");  // reported, skipped
    Tap({10, 10});
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(menu->started, 1);
}

// A scripted press is put in as pointer input instead of calling the listeners, so game code that
// reads the input sees the same press a player would make: down in one frame, up in the next.
TEST_F(OverlayTest, ScriptedPressGoesThroughTheInputPath) {
    int clicks = 0;
    NodeHandle panel = Element(canvas, "Instructions", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    panel->AddComponent<UiImage>();
    UiButton* ok = Button(panel, "HideInstructions", {600, 100}, {200, 80}, &clicks);
    // A second listener beside the counting one. It hides the panel the button stands on while the
    // click is being handled, and the click must still be counted.
    ok->AddOnClick([&] { panel->SetActive(false); });

    // The game's own reading of the press frame sees the pointer over the overlay.
    std::vector<bool> overOnDown;
    // Stands for game code that must ignore presses meant for the overlay: on the frame the button
    // goes down, it notes whether the pointer was already over the overlay at that time.
    class Reader : public Component {
    public:
        HK_COMPONENT(Reader)
        std::vector<bool>* log = nullptr;
        void Update() override {
            if (scene().Get<Input>().GetMouseButtonDown(0)) {
                log->push_back(scene().Get<Overlay>().IsPointerOverOverlay());
            }
        }
    };
    scene.CreateNode("Reader")->AddComponent<Reader>()->log = &overOnDown;

    ASSERT_TRUE(overlay.PressButtonByName("HideInstructions"));
    Frame();
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    // The press goes to the middle of the button: 600 + 200 / 2 across and 100 + 80 / 2 up.
    EXPECT_EQ(input.mousePosition(), glm::vec2(700, 140));
    EXPECT_EQ(clicks, 0);
    Frame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(panel->activeSelf());
    // A single entry, so the press was seen going down once over the two frames, and by then the
    // pointer had been moved onto the button.
    EXPECT_EQ(overOnDown, std::vector<bool>{true});

    // The button is inactive now: a second press by name is refused.
    EXPECT_FALSE(overlay.PressButtonByName("HideInstructions"));
    EXPECT_FALSE(overlay.PressButtonByName("Nothing"));
}

// PressButtonByName picks a point, not a receiver. It answers true for a button that is covered,
// and the ordinary dispatch then gives the press to whatever is on top at (50, 50).
TEST_F(OverlayTest, ScriptedPressOnACoveredButtonLandsOnTheCover) {
    int below = 0, above = 0;
    Button(canvas, "Below", {0, 0}, {100, 100}, &below);
    Button(canvas, "Above", {0, 0}, {100, 100}, &above);
    EXPECT_TRUE(overlay.PressButtonByName("Below"));
    Frame();
    Frame();
    EXPECT_EQ(below, 0);
    EXPECT_EQ(above, 1);
}

// ClickIfReachable differs from a scripted press in two ways: it refuses when the button could not
// be pressed where it stands, and when it agrees the click has happened by the time it returns.
TEST_F(OverlayTest, ClickIfReachableClicksOnlyWhatAPlayerCouldPress) {
    struct Case {
        const char* name;
        // Spoils one condition after the scene has run a frame. The cover is passed to each case,
        // though just one of them uses it.
        std::function<void(UiButton&, NodeHandle cover)> setUp;
        bool clicked;
    };
    const Case cases[] = {
        {"in plain view", [](UiButton&, NodeHandle) {}, true},
        {"covered by a panel", [](UiButton&, NodeHandle cover) { cover->SetActive(true); }, false},
        {"not interactable", [](UiButton& b, NodeHandle) { b.interactable = false; }, false},
        {"disabled", [](UiButton& b, NodeHandle) { b.enabled = false; }, false},
        {"inactive", [](UiButton& b, NodeHandle) { b.node().SetActive(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene fresh;
        fresh.Get<Input>().SetScreen(Screen{1000, 500, 1.0f});
        NodeHandle root = fresh.CreateNode("Canvas");
        root->AddComponent<UiCanvas>();
        root->AddComponent<UiRect>();
        // Elements become siblings in the order of the calls, so the cover made after the button
        // lies over it once it is active.
        auto element = [&](const char* name, glm::vec2 min, glm::vec2 size) {
            NodeHandle n = fresh.CreateNode(name, root);
            UiRect* r = n->AddComponent<UiRect>();
            r->anchoredPosition = min;
            r->sizeDelta = size;
            r->pivot = {0, 0};
            n->AddComponent<UiImage>();
            return n;
        };
        int clicks = 0;
        UiButton* pause = element("Pause", {900, 400}, {80, 80})->AddComponent<UiButton>();
        pause->AddOnClick([&] { ++clicks; });
        NodeHandle cover = element("Menu", {0, 0}, {1000, 500});
        cover->SetActive(false);
        fresh.Frame(1 / 60.0f);
        // No frame runs between this and the click, so the answer has to come from the present
        // state and not from what the last frame saw.
        c.setUp(*pause, cover);
        EXPECT_EQ(fresh.Get<Overlay>().ClickIfReachable("Pause"), c.clicked);
        EXPECT_EQ(clicks, c.clicked ? 1 : 0);  // at once, with no frame in between
    }
    EXPECT_FALSE(overlay.ClickIfReachable("Nothing"));
}

// The value is the pointer's share of the slider's width: from x 100 over 200 pixels, a press at
// 150 gives 0.25. A press that began on the slider stays its own until the release, wherever the
// pointer goes.
TEST_F(OverlayTest, SliderFollowsThePointerWhileHeld) {
    NodeHandle n = Element(canvas, "Volume", {{0, 0}, {0, 0}, {0, 0}, {100, 0}, {200, 20}});
    UiSlider* slider = n->AddComponent<UiSlider>();
    std::vector<float> changes;
    slider->onValueChanged = [&](float v) { changes.push_back(v); };
    input.PushPointerMoved({150, 10});
    input.PushMouseButton(true);
    Frame();
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    EXPECT_TRUE(overlay.IsDraggingSlider());
    input.PushPointerMoved({400, 10});  // beyond the end: clamped, even off the slider
    Frame();
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_TRUE(overlay.IsDraggingSlider()) << "the press stays the slider's off its end";
    input.PushMouseButton(false);
    // The move comes after the release, so it must not drag the value down to 0, though x 100 is
    // the slider's left end.
    input.PushPointerMoved({100, 10});
    Frame();
    EXPECT_FALSE(overlay.IsDraggingSlider());
    Frame();
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    input.PushPointerMoved({100, 300});  // a press elsewhere is no slider's
    input.PushMouseButton(true);
    Frame();
    EXPECT_FALSE(overlay.IsDraggingSlider());
    input.PushMouseButton(false);
    Frame();
    // One report for each change of value. The moves after the release and the press elsewhere add
    // none.
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 1.0f}));

    slider->interactable = false;
    input.PushMouseButton(true);
    Frame();
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    // The field keeps whatever is written to it, even outside 0 to 1; clampedValue is the one to
    // read when a value in range is needed.
    slider->value = 3.0f;
    EXPECT_FLOAT_EQ(slider->clampedValue(), 1.0f);
}

// ---- Several fingers ----

TEST_F(OverlayTest, AButtonTakesATapFromAnyFingerWhileAnotherDrags) {
    int clicks = 0;
    UiButton* pause = Button(canvas, "Pause", {800, 400}, {100, 60}, &clicks);
    // Finger 0 (the primary) drags across the open screen; finger 1 taps the button meanwhile.
    input.PushTouch(0, TouchPhase::Began, {100, 100});
    Frame();
    input.PushTouch(0, TouchPhase::Moved, {140, 100});
    input.PushTouch(1, TouchPhase::Began, {850, 430});
    Frame();
    EXPECT_TRUE(pause->pressed());
    // A finger belongs to the overlay when its press began on one of its elements.
    // TouchesOffOverlay gives the rest, which is what a camera drag or a pinch should read.
    EXPECT_TRUE(overlay.HoldsFinger(1));
    EXPECT_FALSE(overlay.HoldsFinger(0));
    ASSERT_EQ(overlay.TouchesOffOverlay().size(), 1u);
    EXPECT_EQ(overlay.TouchesOffOverlay()[0].fingerId, 0);
    EXPECT_TRUE(input.GetMouseButton(0));  // the drag is still the pointer's
    EXPECT_EQ(input.mousePosition(), glm::vec2(140, 100));

    input.PushTouch(0, TouchPhase::Moved, {180, 100});
    input.PushTouch(1, TouchPhase::Ended, {852, 431});
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(pause->pressed());
    // The frame it lifts in, the finger is still the button's: no gesture sees it end.
    EXPECT_TRUE(overlay.HoldsFinger(1));
    EXPECT_EQ(overlay.TouchesOffOverlay().size(), 1u);
    EXPECT_EQ(input.mousePosition(), glm::vec2(180, 100));
    EXPECT_TRUE(input.GetMouseButton(0));
    // The hold ends one frame after the lift. Had it ended in the lift's own frame, that touch
    // would have appeared among those off the overlay just as it ended.
    Frame();
    EXPECT_FALSE(overlay.HoldsFinger(1));
    input.PushTouch(0, TouchPhase::Ended, {180, 100});
    Frame();
    EXPECT_EQ(clicks, 1);  // the drag's end presses nothing
}

// The rules of the mouse click hold for a finger that is not the primary: begin on the button, end
// on it, and find it usable at the lift. A touch the system cancels does not click even when it
// ends on the button.
TEST_F(OverlayTest, ASecondFingersPressFollowsTheRulesOfAClick) {
    struct Case {
        const char* name;
        glm::vec2 down, up;
        TouchPhase lift;
        bool interactableAtLift;
        int clicks;
    };
    const Case cases[] = {
        {"down and up on the button", {50, 50}, {60, 40}, TouchPhase::Ended, true, 1},
        {"slid off before lifting", {50, 50}, {250, 50}, TouchPhase::Ended, true, 0},
        {"slid onto it from outside", {250, 50}, {50, 50}, TouchPhase::Ended, true, 0},
        {"cancelled by the system", {50, 50}, {50, 50}, TouchPhase::Cancelled, true, 0},
        {"no longer interactable at the lift", {50, 50}, {50, 50}, TouchPhase::Ended, false, 0},
    };
    int clicks = 0;
    UiButton* a = Button(canvas, "A", {0, 0}, {100, 100}, &clicks);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        // Put back for each case, since a case may leave the button unusable.
        a->interactable = true;
        // This finger lands first and so is the primary; the one under test then has to go through
        // the handling of further fingers and not through the mouse pointer.
        input.PushTouch(0, TouchPhase::Began, {500, 300});  // the primary, holding elsewhere
        Frame();
        input.PushTouch(1, TouchPhase::Began, c.down);
        Frame();
        input.PushTouch(1, TouchPhase::Moved, c.up);
        Frame();
        a->interactable = c.interactableAtLift;
        input.PushTouch(1, c.lift, c.up);
        Frame();
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(a->pressed());
        // Lifted before the next case, which again needs its first touch to become the primary.
        input.PushTouch(0, TouchPhase::Ended, {500, 300});
        Frame();
    }
}

// Each finger's press is kept apart, so each lift on the button is a click of its own. The button
// shows as pressed while at least one finger still holds it.
TEST_F(OverlayTest, TwoFingersOnOneButtonClickItEachAndItStaysDownUntilBothLift) {
    int clicks = 0;
    UiButton* a = Button(canvas, "A", {0, 0}, {200, 100}, &clicks);
    input.PushTouch(0, TouchPhase::Began, {50, 50});
    Frame();
    input.PushTouch(1, TouchPhase::Began, {150, 50});
    Frame();
    EXPECT_EQ(overlay.TouchesOffOverlay().size(), 0u);  // both are the button's
    input.PushTouch(0, TouchPhase::Ended, {50, 50});
    Frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(a->pressed());
    input.PushTouch(1, TouchPhase::Ended, {150, 50});
    Frame();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(a->pressed());
}

// Each drag belongs to the finger that began it. IsDraggingSlider answers for any finger,
// IsPointerDraggingSlider for the primary alone.
TEST_F(OverlayTest, ASecondFingerDragsASliderWhileTheFirstIsHeldElsewhere) {
    NodeHandle n = Element(canvas, "Volume", {{0, 0}, {0, 0}, {0, 0}, {100, 0}, {200, 20}});
    UiSlider* slider = n->AddComponent<UiSlider>();
    input.PushTouch(0, TouchPhase::Began, {700, 300});
    Frame();
    // Finger ids need not follow on from one another; 4 works as well as 1.
    input.PushTouch(4, TouchPhase::Began, {150, 10});
    Frame();
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    EXPECT_TRUE(overlay.IsDraggingSlider());
    EXPECT_FALSE(overlay.IsPointerDraggingSlider()) << "the first finger's drag is its own";
    input.PushTouch(4, TouchPhase::Moved, {250, 10});
    Frame();
    EXPECT_FLOAT_EQ(slider->value, 0.75f);
    input.PushTouch(4, TouchPhase::Ended, {250, 10});
    // The first finger slides onto the slider at x 120, which would read as 0.1 if it took hold.
    // Its press began elsewhere, so the value stays at 0.75.
    input.PushTouch(0, TouchPhase::Moved, {120, 10});  // the first moves nothing it did not press
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(slider->value, 0.75f);
}

// A parent comes before its children, and a whole branch before the next sibling, so later entries
// draw over earlier ones. The canvas's own node is visited too, and an inactive element is left
// out.
TEST_F(OverlayTest, DrawingOrderIsDepthFirst) {
    NodeHandle a = Element(canvas, "A", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    Element(a, "A1", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    NodeHandle b = Element(canvas, "B", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    Element(b, "B1", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}})->SetActive(false);
    std::vector<std::string> order;
    overlay.ForEachElement([&](Node& n, const Rect&) { order.push_back(n.name); });
    EXPECT_EQ(order, (std::vector<std::string>{"Canvas", "A", "A1", "B"}));
}

// ---- Canvas scaling ----

struct ScreenCase {
    // Doubles as the test's name, so it has to stay unique after the punctuation is replaced.
    const char* name;
    Screen screen;
    // How far the height decides against the width: 0 is the width ratio alone, 1 the height ratio
    // alone.
    float match;
    // The least size of a unit in points; multiplied by the screen's density it is a floor in
    // pixels. At density 4, 0.25 gives 1 pixel, above the width ratio of 0.5625; at density 3 it
    // gives 0.75, below the 1.104 already reached.
    float minUnitPoints;
    float scale;  // expected screen pixels per canvas unit
};

// gtest finds this by the type's namespace and prints the name when a case fails, in place of the
// struct's bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

// Scale-with-screen-size at 0.5 is the geometric mean of the width and height ratios.
const ScreenCase kScreens[] = {
    {"desktop reference", {1920, 1080, 1.0f}, 0.5f, 0.0f, 1.0f},
    {"desktop small", {1280, 720, 1.0f}, 0.5f, 0.0f, 2.0f / 3.0f},
    {"phone portrait", {1080, 2340, 1.0f}, 0.5f, 0.0f, 1.1039701f},   // sqrt(0.5625 * 2.1667)
    {"phone landscape", {2340, 1080, 1.0f}, 0.5f, 0.0f, 1.1039701f},  // sqrt(1.21875)
    {"tablet", {2048, 1536, 1.0f}, 0.5f, 0.0f, 1.2316798f},           // sqrt(1.0667 * 1.4222)
    {"phone portrait by width", {1080, 2340, 1.0f}, 0.0f, 0.0f, 0.5625f},
    {"phone portrait by height", {1080, 2340, 1.0f}, 1.0f, 0.0f, 2340.0f / 1080.0f},
    {"tablet a quarter to height",
     {2048, 1536, 1.0f},
     0.25f,
     0.0f,
     1.1462079f},  // 1.0667^.75 1.4222^.25
    {"dense phone: floor holds", {1080, 2340, 4.0f}, 0.0f, 0.25f, 1.0f},
    {"dense phone: floor below", {2340, 1080, 3.0f}, 0.5f, 0.25f, 1.1039701f},
    {"desktop reference at 2x density", {1920, 1080, 2.0f}, 0.5f, 0.25f, 1.0f},
};

// Runs each test below once for every screen in the table, on the same canvas set to scale with
// the screen from a 1920 x 1080 reference.
class CanvasScaleTest : public OverlayTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // The base constructor has already made the canvas and set a 1000 x 500 screen, so this
    // replaces the screen and changes the canvas's settings in place.
    CanvasScaleTest() {
        const ScreenCase& c = GetParam();
        input.SetScreen(c.screen);
        UiCanvas* cv = canvas->GetComponent<UiCanvas>();
        cv->scaleMode = UiScaleMode::ScaleWithScreenSize;
        cv->referenceResolution = {1920, 1080};
        cv->matchWidthOrHeight = c.match;
        cv->minUnitPoints = c.minUnitPoints;
        s = c.scale;
        // The screen's size in pixels as floats, so expected places can be written as screen edge
        // less units times scale.
        screen = {static_cast<float>(c.screen.width), static_cast<float>(c.screen.height)};
    }
    float s = 1.0f;
    glm::vec2 screen{0.0f};
};

// The canvas's size in units is the screen divided by the scale. The phone in portrait matched by
// width has a scale of 0.5625, which makes it 1920 x 4160 units.
TEST_P(CanvasScaleTest, ScaleFactorAndCanvasSize) {
    const UiCanvas* cv = canvas->GetComponent<UiCanvas>();
    EXPECT_NEAR(cv->scaleFactor(), s, 1e-5f);
    EXPECT_NEAR(UiScaleOf(*canvas), s, 1e-5f);
    const Rect units = cv->canvasRect();
    EXPECT_EQ(units.min, glm::vec2(0.0f));
    // The tolerance is wider than for the scale itself, as a small error in the scale is
    // multiplied by sizes in the thousands.
    EXPECT_NEAR(units.size.x, screen.x / s, 1e-2f);
    EXPECT_NEAR(units.size.y, screen.y / s, 1e-2f);
    // The canvas node itself still covers the screen in pixels.
    const Rect r = canvas->GetComponent<UiRect>()->rect();
    EXPECT_NEAR(r.size.x, screen.x, 1e-2f);
    EXPECT_NEAR(r.size.y, screen.y, 1e-2f);
}

// Offsets and sizes are both in units and scale together. On the small desktop at two thirds, 40
// units in from the right is 26.7 pixels, and a width of 200 becomes 133.3.
TEST_P(CanvasScaleTest, CornerElementsStayInTheirCornersAtTheScaledSize) {
    // Top-right, 40 x 30 units in from the corner; bottom-left, 10 x 20 units in.
    UiRect* tr = Element(canvas, "Pause", {{1, 1}, {1, 1}, {1, 1}, {-40, -30}, {200, 100}})
                     ->GetComponent<UiRect>();
    UiRect* bl = Element(canvas, "Upgrades", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {300, 80}})
                     ->GetComponent<UiRect>();
    const Rect a = tr->rect();
    EXPECT_NEAR(a.max().x, screen.x - 40 * s, 1e-2f);
    EXPECT_NEAR(a.max().y, screen.y - 30 * s, 1e-2f);
    EXPECT_NEAR(a.size.x, 200 * s, 1e-3f);
    EXPECT_NEAR(a.size.y, 100 * s, 1e-3f);
    const Rect b = bl->rect();
    EXPECT_NEAR(b.min.x, 10 * s, 1e-3f);
    EXPECT_NEAR(b.min.y, 20 * s, 1e-3f);
    EXPECT_NEAR(b.size.x, 300 * s, 1e-3f);
    // In canvas units nothing moved.
    ExpectRect(bl->layoutRect(), {10, 20}, {300, 80});
    // The pivot is the top-right corner, so the world position is that corner in pixels, not in
    // units.
    EXPECT_NEAR(tr->worldPosition().x, screen.x - 40 * s, 1e-2f);
}

TEST_P(CanvasScaleTest, StretchedPanelCoversTheScreen) {
    NodeHandle panel = Element(canvas, "Panel", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    NodeHandle inner = scene.CreateNode("Shade", panel);  // no UiRect: covers its parent
    const Rect r = panel->GetComponent<UiRect>()->rect();
    EXPECT_NEAR(r.min.x, 0.0f, 1e-3f);
    EXPECT_NEAR(r.min.y, 0.0f, 1e-3f);
    EXPECT_NEAR(r.size.x, screen.x, 1e-2f);
    EXPECT_NEAR(r.size.y, screen.y, 1e-2f);
    std::vector<Rect> seen;
    // The shade has no UiRect to ask for a rectangle, so the walk is the way to see the one it is
    // given. It should come up once, covering the screen in pixels.
    overlay.ForEachElement([&](Node& n, const Rect& rr) {
        if (n.handle() == inner) seen.push_back(rr);
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].size.x, screen.x, 1e-2f);
    EXPECT_NEAR(seen[0].size.y, screen.y, 1e-2f);
}

// The position is given and read in pixels but stored in units, so it is divided by the scale on
// the way in. On the small desktop the pivot starts at 519 units, or 346 pixels; the target is
// 780.8, and the 434.8 pixels between them are stored as 652.2 units.
TEST_P(CanvasScaleTest, SetWorldPositionRoundTripsInScreenPixels) {
    NodeHandle panel = Element(canvas, "Panel", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {-200, -100}});
    UiRect* r = Element(panel, "Oil", {{0.3f, 0.8f}, {0.3f, 0.8f}, {0.2f, 0.7f}, {3, 4}, {64, 64}})
                    ->GetComponent<UiRect>();
    const glm::vec2 before = r->anchoredPosition;
    const glm::vec3 was = r->worldPosition();
    // A share of the screen, so the target lies on every screen in the table and falls on no round
    // unit.
    const glm::vec3 target(0.61f * screen.x, 0.27f * screen.y, 5.0f);
    r->SetWorldPosition(target);
    const glm::vec3 p = r->worldPosition();
    EXPECT_NEAR(p.x, target.x, 1e-2f);
    EXPECT_NEAR(p.y, target.y, 1e-2f);
    EXPECT_EQ(p.z, 5.0f);
    // The move is stored in canvas units.
    EXPECT_NEAR(r->anchoredPosition.x - before.x, (target.x - was.x) / s, 1e-2f);
    // The pivot stays on the point when put back where it already is.
    r->SetWorldPosition(p);
    // Putting the element where it already is must not let it creep, or code that sets the place
    // each frame would make it drift.
    EXPECT_NEAR(r->worldPosition().x, p.x, 1e-2f);
    Frame();
    EXPECT_NEAR(r->node().position().x, target.x, 1e-2f);
    EXPECT_NEAR(r->node().position().y, target.y, 1e-2f);
}

TEST_P(CanvasScaleTest, PointerTestsAndPressesUseTheScaledRect) {
    int clicks = 0;
    Button(canvas, "Buy", {100, 50}, {200, 100}, &clicks);  // units
    // The button's corners in pixels. The tests stand half a pixel inside and outside them, so a
    // press checked against the unscaled rectangle would fail wherever the scale is not 1.
    const glm::vec2 lo = glm::vec2(100, 50) * s, hi = glm::vec2(300, 150) * s;
    EXPECT_TRUE(overlay.IsPointOverOverlay(lo + 0.5f));
    EXPECT_TRUE(overlay.IsPointOverOverlay(hi - 0.5f));
    EXPECT_FALSE(overlay.IsPointOverOverlay(hi + 0.5f));
    EXPECT_FALSE(overlay.IsPointOverOverlay(lo - 0.5f));
    // Outside by half a pixel in x but well within in y, so one axis alone is enough to miss.
    Tap(hi + glm::vec2(0.5f, -1.0f));
    EXPECT_EQ(clicks, 0);
    Tap(hi - 1.0f);
    EXPECT_EQ(clicks, 1);
    // The point to press is worked out from the scaled rectangle as well, or the scripted press
    // would land beside the button on some screens.
    ASSERT_TRUE(overlay.PressButtonByName("Buy"));
    Frame();
    Frame();
    EXPECT_EQ(clicks, 2);
}

// Each case is named after its screen, so a failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaleTest, ::testing::ValuesIn(kScreens),
                         [](const auto& tp) {
                             std::string n = tp.param.name;
                             for (char& ch : n) {
                                 // gtest takes only letters, digits and underscores in a test's
                                 // name, so "dense phone: floor holds" becomes
                                 // "dense_phone__floor_holds". The cast is needed because isalnum
                                 // is undefined for a negative char.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return n;
                         });

// The floor in millimetres is worked out from dpi and works beside the screen's share; the larger
// one is used. At 403 dpi, 0.1 mm is 403 / 254 = 1.59 pixels, more than the share of 1.10.
TEST_F(OverlayTest, AUnitNeverShowsSmallerThanItsMillimetres) {
    UiCanvas* cv = canvas->GetComponent<UiCanvas>();
    cv->scaleMode = UiScaleMode::ScaleWithScreenSize;
    cv->referenceResolution = {1920, 1080};
    cv->matchWidthOrHeight = 0.5f;
    cv->minUnitMillimetres = 0.1f;
    struct Case {
        const char* name;
        int width, height;
        float dpi, scale;
    };
    // A dpi of 0 means the size is not known, so no floor applies and the monitor keeps its share
    // of 1. At 264 dpi the floor is about 1.04, below the tablet's share of about 1.23.
    const Case cases[] = {
        {"phone at 403 dpi: the floor holds", 1080, 2340, 403.0f, 403.0f / 254.0f},
        {"monitor: the screen's share", 1920, 1080, 0.0f, 1.0f},
        {"tablet at 264 dpi: the share is more", 2048, 1536, 264.0f, 1.2316498f},
    };
    for (const Case& c : cases) {
        Screen screen(c.width, c.height);
        screen.dpi = c.dpi;
        input.SetScreen(screen);
        EXPECT_NEAR(cv->scaleFactor(), c.scale, 1e-4f) << c.name;
    }
}

TEST_F(OverlayTest, ConstantPixelCanvasKeepsPixelsWhateverTheScreen) {
    // The default: one unit per pixel, so scenes that size by the screen themselves keep doing so.
    input.SetScreen(Screen{2340, 1080, 3.0f});
    // A density of 3 alone changes nothing. It takes effect through the floor set below: 0.5
    // points at density 3 is 1.5 pixels.
    EXPECT_EQ(canvas->GetComponent<UiCanvas>()->scaleFactor(), 1.0f);
    UiCanvas* cv = canvas->GetComponent<UiCanvas>();
    cv->minUnitPoints = 0.5f;  // the density floor applies here too
    EXPECT_FLOAT_EQ(cv->scaleFactor(), 1.5f);
}

// A reference size with a side of zero or less has no usable ratio, and a match that is not a
// number would spread into every rectangle. Both give a scale of 1, so the overlay stays visible.
TEST_F(OverlayTest, NonsenseScaleSettingsFallBackToPixels) {
    UiCanvas* cv = canvas->GetComponent<UiCanvas>();
    cv->scaleMode = UiScaleMode::ScaleWithScreenSize;
    for (glm::vec2 ref : {glm::vec2(0, 1080), glm::vec2(-5, -5)}) {
        cv->referenceResolution = ref;
        EXPECT_EQ(cv->scaleFactor(), 1.0f);
    }
    cv->referenceResolution = {1920, 1080};
    cv->matchWidthOrHeight = std::nanf("");
    EXPECT_EQ(cv->scaleFactor(), 1.0f);
    // Held to 1, so the height ratio alone decides: 500 / 1080, about 0.46.
    cv->matchWidthOrHeight = 7.0f;  // clamped to height
    EXPECT_FLOAT_EQ(cv->scaleFactor(), 500.0f / 1080.0f);
}

// Units come from the nearest canvas above an element and the scales are not multiplied. The same
// layout gives a 20 pixel square at (20, 20) under the outer canvas and a 10 pixel one at (10, 10)
// under the inner.
TEST_F(OverlayTest, NestedCanvasLaysOutInItsOwnUnits) {
    UiCanvas* outer = canvas->GetComponent<UiCanvas>();
    outer->scaleMode = UiScaleMode::ScaleWithScreenSize;
    // Both ratios are 2, so the result does not hang on how width and height are matched.
    outer->referenceResolution = {500, 250};  // 2 pixels per unit
    NodeHandle inner = scene.CreateNode("Inner", canvas);
    inner->AddComponent<UiCanvas>();  // 1 pixel per unit
    UiRect* a =
        Element(canvas, "A", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {10, 10}})->GetComponent<UiRect>();
    UiRect* b =
        Element(inner, "B", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {10, 10}})->GetComponent<UiRect>();
    ExpectRect(a->rect(), {20, 20}, {20, 20});
    ExpectRect(b->rect(), {10, 10}, {10, 10});
}

// The walk hands each element its parent's rectangle rather than working it out again; every
// rectangle it gives must be the element's own rect(), bit for bit, whatever the tree holds.
TEST_F(OverlayTest, TheWalkLaysEveryElementOutAsItsOwnRectDoes) {
    input.SetScreen(Screen{1000, 500, 1.0f, SafeInsets{30, 20, 40, 10}});
    UiCanvas* outer = canvas->GetComponent<UiCanvas>();
    outer->scaleMode = UiScaleMode::ScaleWithScreenSize;
    // With a round scale, two different orders of multiplying could agree by luck; this one brings
    // out a difference in the last bit.
    outer->referenceResolution = {700, 300};  // a scale that is no round number
    NodeHandle panel =
        Element(canvas, "Panel", {{0.1f, 0.2f}, {0.7f, 0.9f}, {0.3f, 0.6f}, {7, -3}, {-11, 5}});
    NodeHandle bare = scene.CreateNode("Bare", panel);  // no UiRect: it covers the panel
    NodeHandle slot = Element(bare, "Slot", {{1, 0}, {1, 0}, {1, 0}, {-9, 4}, {33, 21}});
    NodeHandle before =
        Element(bare, "PlacedInAnEarlierOne", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {1, 2}, {3, -4}});
    before->GetComponent<UiRect>()->placeIn = Ref<UiRect>(slot->GetComponent<UiRect>());
    NodeHandle after =
        Element(panel, "PlacedInALaterOne", {{0.2f, 0.2f}, {0.4f, 0.6f}, {0, 0}, {5, 5}, {0, 0}});
    NodeHandle itself =
        Element(panel, "PlacedInItself", {{0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {2, 2}, {1, 1}});
    // An element placed in itself has no outside rectangle to take. Both ways of asking must still
    // come to an end and agree.
    itself->GetComponent<UiRect>()->placeIn = Ref<UiRect>(itself->GetComponent<UiRect>());
    NodeHandle room = Element(canvas, "Room", {{0, 0}, {0.6f, 0.8f}, {0, 0}, {0, 0}, {0, 0}});
    NodeHandle kept = Element(panel, "Kept", {{1, 1}, {1, 1}, {-0.2f, 0.5f}, {40, 0}, {120, 60}});
    UiRect* k = kept->GetComponent<UiRect>();
    // The pivot of -0.2 at the panel's top-right corner, together with the safe area and the room,
    // takes this element through the flipping and sliding, and its child has to start from the
    // corrected place.
    k->keepInSafeArea = k->flipToFit = true;
    k->keepInside = Ref<UiRect>(room->GetComponent<UiRect>());
    NodeHandle child = Element(kept, "KeptsChild", {{0.5f, 0}, {1, 0.5f}, {0, 1}, {-2, 3}, {6, 6}});
    NodeHandle fill = Element(panel, "Fill", {{0.3f, 0.3f}, {0.3f, 0.3f}, {0, 0}, {9, 9}, {9, 9}});
    fill->GetComponent<UiRect>()->fillSafeArea = true;
    NodeHandle inner = Element(panel, "InnerCanvas", {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0}});
    UiCanvas* innerCanvas = inner->AddComponent<UiCanvas>();
    // At density 1 this floor gives 1.7 pixels a unit, so the walk has to change scale on entering
    // this canvas and change back for the siblings after it.
    innerCanvas->minUnitPoints = 1.7f;
    NodeHandle deep =
        Element(inner, "InTheInnerCanvas", {{0.25f, 0.75f}, {0.5f, 1}, {1, 0}, {-3, -5}, {17, 13}});
    NodeHandle later =
        Element(canvas, "LaterSlot", {{0.9f, 0.1f}, {0.9f, 0.1f}, {0.5f, 0.5f}, {0, 0}, {50, 30}});
    // Set down here because the slot has to exist before it can be referred to.
    after->GetComponent<UiRect>()->placeIn = Ref<UiRect>(later->GetComponent<UiRect>());
    (void)child;
    (void)deep;

    int seen = 0;
    overlay.ForEachElement([&](Node& n, const Rect& walked) {
        const UiRect* r = n.GetComponent<UiRect>();
        // Nodes without a UiRect have no rectangle of their own to compare with, and the outer
        // canvas is left out. The inner canvas is compared.
        if (!r || n.GetComponent<UiCanvas>() == outer) return;
        SCOPED_TRACE(n.name);
        const Rect own = r->rect();
        // Exact comparison on purpose: a tolerance would hide a walk that does its sums in another
        // order.
        EXPECT_EQ(walked.min.x, own.min.x);
        EXPECT_EQ(walked.min.y, own.min.y);
        EXPECT_EQ(walked.size.x, own.size.x);
        EXPECT_EQ(walked.size.y, own.size.y);
        ++seen;
    });
    // Guards against a walk that skips elements, as the checks above would then pass without
    // having looked. An element added with a UiRect raises this number.
    EXPECT_EQ(seen, 12);
}

// At the end of a frame the overlay moves an element whose layout changed; one whose layout
// stayed is not written again (its node is not listed as moved).
TEST_F(OverlayTest, AtTheFramesEndOnlyElementsWhoseLayoutChangedAreMoved) {
    NodeHandle moving =
        Element(canvas, "Moving", {{0.25f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40}});
    NodeHandle still = Element(canvas, "Still", {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {40, 40}});
    NodeHandle inside = Element(moving, "Inside", {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {10, 10}});
    // Switched on before the first frame, so that the first placing of the elements is listed.
    scene.TrackPoseChanges();
    Frame();
    // Looks the node's id up in the scene's list; the list is kept until it is cleared, so each
    // pass of the loop starts by emptying it.
    auto moved = [&](NodeHandle n) {
        const std::vector<SlotId>& changes = scene.poseChanges();
        return std::find(changes.begin(), changes.end(), n.id()) != changes.end();
    };
    EXPECT_TRUE(moved(moving));  // the first frame places every element
    for (int i = 0; i < 3; ++i) {
        scene.ClearPoseChanges();
        // Changes the layout and not the node. From (250, 250) the pivot comes to (262.5, 247)
        // after the first pass, and the end of the frame carries that over to the node.
        moving->GetComponent<UiRect>()->anchoredPosition += glm::vec2(12.5f, -3.0f);
        Frame();
        SCOPED_TRACE(i);
        EXPECT_TRUE(moved(moving));
        EXPECT_FALSE(moved(still));
        EXPECT_FALSE(moved(canvas));
        EXPECT_FALSE(moved(inside));  // it moves with its parent; its own place there is the same
        // Not being listed must not mean being out of date: the inner element was not written, yet
        // its world position has to have followed its parent.
        for (NodeHandle n : {moving, still, inside}) {
            const glm::vec3 at = n->GetComponent<UiRect>()->worldPosition();
            EXPECT_FLOAT_EQ(n->position().x, at.x);
            EXPECT_FLOAT_EQ(n->position().y, at.y);
        }
    }
    // With nothing changed, a frame must leave the list empty, the canvas and the unmoved elements
    // included.
    scene.ClearPoseChanges();
    Frame();
    EXPECT_TRUE(scene.poseChanges().empty());
}

// The fill is stored as set and limited to 0 to 1 when read for drawing. A value just short of
// full, 0.999, comes through unrounded. The image works here without a scene or a node.
TEST(OverlayImage, FillIsClampedForDrawing) {
    UiImage img;
    for (auto [fill, shown] : {std::pair{-0.5f, 0.0f}, {0.999f, 0.999f}, {1.5f, 1.0f}}) {
        img.fillAmount = fill;
        EXPECT_FLOAT_EQ(img.clampedFill(), shown);
    }
}

}  // namespace
}  // namespace hk
