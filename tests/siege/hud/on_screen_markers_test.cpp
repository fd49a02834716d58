// Overlay elements pinned to the scene: the crosshairs over marked spiders (order, reuse, fading
// behind the tower, off-screen points), the upgrade buttons, the oil button and the touch marks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "siege/match/tower_side.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

class MarkersTest : public ::testing::Test {
protected:
    MarkersTest() { s.BeginMatch(); }

    /// A stand-in spider on `side` whose aim node (child 1, 0, 0) sits at `aim`.
    NodeHandle Spider(int side, glm::vec3 aim) {
        NodeHandle spider = s.scene.CreateNode("Spider", s.spiders->child(side));
        spider->SetLocalPosition(aim - glm::vec3(0.0f, 1.0f, 0.0f));
        // Model has to be created before Armature: it takes child index 0, which leaves Armature
        // at index 1 on the path to the aim node.
        s.scene.CreateNode("Model", spider);
        NodeHandle armature = s.scene.CreateNode("Armature", spider);
        NodeHandle torso = s.scene.CreateNode("Torso", armature);
        s.scene.CreateNode("Aim", torso)->SetPosition(aim);
        return spider;
    }
    NodeHandle Mark(int side, glm::vec3 aim) {
        NodeHandle spider = Spider(side, aim);
        s.controller->targets[side].push_back(spider);
        return spider;
    }
    /// The markers on screen, in their order.
    std::vector<Node*> Markers() {
        std::vector<Node*> out;
        Node* panel = s.Find("InformationPanel");
        for (int i = 0; i < panel->childCount(); ++i) {
            Node* n = panel->child(i).get();
            // A destroyed marker stays among the panel's children until its removal is carried
            // out, so it is skipped here to count just the live ones.
            if (!n->destroyPending()) out.push_back(n);
        }
        return out;
    }
    UiRect* Rect(Node* marker) { return marker->GetComponent<UiRect>(); }
    glm::vec2 Viewport(glm::vec3 p) {
        const glm::vec3 v = camera().WorldToViewportPoint(p);
        return glm::vec2(v.x, v.y);
    }
    float Alpha(Node* marker) { return marker->GetComponent<UiImage>()->color.a; }
    Camera& camera() { return *s.camera->GetComponent<Camera>(); }
    void ExpectOver(Node* marker, glm::vec3 aim) {
        UiRect* r = Rect(marker);
        const glm::vec2 v = Viewport(aim);
        EXPECT_NEAR(r->anchorMin.x, v.x, 1e-5f);
        EXPECT_NEAR(r->anchorMin.y, v.y, 1e-5f);
        // Equal anchors pin the marker to a single point given as a fraction of the screen. With a
        // zero offset it stays over the spider at any canvas scale.
        EXPECT_EQ(r->anchorMax, r->anchorMin);
        EXPECT_EQ(r->anchoredPosition, glm::vec2(0.0f));
    }

    SiegeScene s;
    // On side 4's face, which the camera looks at from the start, and on the far one.
    const glm::vec3 nearFace = 8.0f * SideDirection(4) + glm::vec3(0.0f, 10.0f, 0.0f);
    const glm::vec3 farFace = 8.0f * SideDirection(1) + glm::vec3(0.0f, 10.0f, 0.0f);
};

// ---- Crosshair markers ----

TEST_F(MarkersTest, OneRedMarkerPerMarkedSpiderOverItsAimPoint) {
    Mark(4, nearFace);
    Mark(4, nearFace + glm::vec3(2.0f, 3.0f, 0.0f));
    s.Frames(1);  // the controller places them every frame
    const std::vector<Node*> markers = Markers();
    ASSERT_EQ(markers.size(), 2u);
    ExpectOver(markers[0], nearFace);
    ExpectOver(markers[1], nearFace + glm::vec3(2.0f, 3.0f, 0.0f));
    for (Node* m : markers) {
        EXPECT_EQ(m->name, "Crosshair");
        const glm::vec4 c = m->GetComponent<UiImage>()->color;
        // Only the colour is compared; the alpha is left out because it varies with where the
        // spider stands.
        EXPECT_EQ(glm::vec3(c), glm::vec3(1.0f, 0.0f, 0.0f));
    }
    EXPECT_EQ(FieldsOf(*s.hud)["targets"].size(), 2u);
}

TEST_F(MarkersTest, WithNoMarkedSpiderEveryMarkerGoes) {
    s.hud->UpdateTargetsPositionsOnScreen();
    EXPECT_TRUE(Markers().empty());  // none made from nothing

    Mark(4, nearFace);
    Mark(0, nearFace);
    s.hud->UpdateTargetsPositionsOnScreen();
    ASSERT_EQ(Markers().size(), 2u);
    // Emptying the lists is enough. The spider nodes stay in the scene, so markers follow the
    // lists and not the spiders that exist.
    for (auto& list : s.controller->targets) list.clear();
    s.hud->UpdateTargetsPositionsOnScreen();
    EXPECT_TRUE(Markers().empty());
    EXPECT_TRUE(FieldsOf(*s.hud)["targets"].empty());
}

TEST_F(MarkersTest, MarkersShiftUpWhenAnEarlierSpiderLeavesAndTheLastOneGoes) {
    const glm::vec3 aims[] = {nearFace, nearFace + glm::vec3(1, 2, 0),
                              nearFace + glm::vec3(-1, 4, 0)};
    for (const glm::vec3& aim : aims) Mark(4, aim);
    s.hud->UpdateTargetsPositionsOnScreen();
    const std::vector<Node*> before = Markers();
    ASSERT_EQ(before.size(), 3u);

    s.controller->targets[4].erase(s.controller->targets[4].begin());
    s.hud->UpdateTargetsPositionsOnScreen();
    const std::vector<Node*> after = Markers();
    ASSERT_EQ(after.size(), 2u);
    // The same two nodes from the front, each over the next spider; the last one destroyed.
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    // Destruction is only pending, and no frame has run since the markers were collected, so the
    // old pointer can still be read here.
    EXPECT_TRUE(before[2]->destroyPending());
    ExpectOver(after[0], aims[1]);
    ExpectOver(after[1], aims[2]);
}

TEST_F(MarkersTest, SidesComeInOrderWhateverTheOrderOfMarking) {
    const glm::vec3 onFive = 8.0f * SideDirection(5) + glm::vec3(0, 5, 0);
    const glm::vec3 onZero = 8.0f * SideDirection(0) + glm::vec3(0, 5, 0);
    const glm::vec3 onThree = 8.0f * SideDirection(3) + glm::vec3(0, 5, 0);
    // Marked in the order 5, 0, 3 but expected as 0, 3, 5, since the markers go through the lists
    // by side index.
    Mark(5, onFive);
    Mark(0, onZero);
    Mark(3, onThree);
    s.hud->UpdateTargetsPositionsOnScreen();
    const std::vector<Node*> markers = Markers();
    ASSERT_EQ(markers.size(), 3u);
    ExpectOver(markers[0], onZero);
    ExpectOver(markers[1], onThree);
    ExpectOver(markers[2], onFive);
}

TEST_F(MarkersTest, MarkersFadeAsTheSpiderGoesRoundBehindTheTower) {
    struct Case {
        const char* name;
        glm::vec3 aim;
        float alpha;
    };
    // The alphas fit 0.625 + 0.375 * cos(angle), the angle being taken round the tower from the
    // face in view: 1 at 0 degrees, 0.625 at 90 and 0.25 at 180. Side 3 is one side, or 60
    // degrees, away from side 4, so its cosine is 0.5 and its alpha 0.8125. A point on the axis
    // has no direction round the tower and gets the middle value.
    const Case cases[] = {
        {"near face", nearFace, 1.0f},
        {"side-on", glm::vec3(8.0f, 10.0f, 0.0f), 0.625f},
        {"far face", farFace, 0.25f},
        {"on the axis", glm::vec3(0.0f, 30.0f, 0.0f), 0.625f},
        {"side 3, half turned", 8.0f * SideDirection(3) + glm::vec3(0, 10, 0),
         1.0f - 0.375f * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& list : s.controller->targets) list.clear();
        // Every case goes into side 0's list, whatever its aim point, so the fade has to come from
        // the position and not from the side index.
        Mark(0, c.aim);
        s.hud->UpdateTargetsPositionsOnScreen();
        ASSERT_EQ(Markers().size(), 1u);
        EXPECT_NEAR(Alpha(Markers()[0]), c.alpha, 1e-5f);
    }
}

TEST_F(MarkersTest, ACameraLookingStraightDownSeesEverySpiderHalfFaded) {
    Mark(4, nearFace);
    Mark(1, farFace);
    // Looking straight down leaves the view no horizontal direction, so near and far faces both
    // get the middle alpha. The up vector is the z axis because the world's up is parallel to this
    // view. The hud is called directly, with no frame in between that could move the camera.
    s.camera->SetRotation(LookRotation(-kWorldUp, glm::vec3(0, 0, 1)));
    s.hud->UpdateTargetsPositionsOnScreen();
    for (Node* m : Markers()) EXPECT_NEAR(Alpha(m), 0.625f, 1e-5f);
}

TEST_F(MarkersTest, AMarkedSpiderOutOfViewKeepsItsMarkerOffTheScreen) {
    const glm::vec3 behindCamera = s.CameraPosition() + glm::vec3(30.0f, -5.0f, -20.0f);
    Mark(4, behindCamera);
    s.hud->UpdateTargetsPositionsOnScreen();
    ASSERT_EQ(Markers().size(), 1u);
    Node* m = Markers()[0];
    EXPECT_TRUE(m->activeInHierarchy());
    const glm::vec2 a = Rect(m)->anchorMin;
    // One coordinate outside 0 to 1 is enough to put the marker off the screen. It stays active
    // and counted, so markers and marked spiders still match one to one.
    EXPECT_TRUE(a.x < 0.0f || a.x > 1.0f || a.y < 0.0f || a.y > 1.0f) << a.x << "," << a.y;
}

TEST_F(MarkersTest, ResetRemovesEveryMarker) {
    Mark(4, nearFace);
    Mark(2, farFace);
    s.hud->UpdateTargetsPositionsOnScreen();
    ASSERT_EQ(Markers().size(), 2u);
    // The test neither empties the controller's lists nor runs a frame, so the markers have to go
    // through the hud's own reset.
    s.hud->Reset();
    EXPECT_TRUE(Markers().empty());
    EXPECT_TRUE(FieldsOf(*s.hud)["targets"].empty());
}

// ---- Upgrade buttons, oil button, touch marks ----

TEST_F(MarkersTest, UpgradeButtonsShowAtAViewportPointAndHideAtTheCorner) {
    UiRect* group = s.hud->upgradeButtonsTransform.get();
    // A nonzero offset is left here on purpose: showing the buttons must clear it, or they would
    // stand beside the requested point.
    group->anchoredPosition = glm::vec2(12.0f, -4.0f);
    s.hud->DisplayUpgradeButtonsAtCoordinates({0.3f, 0.6f});
    EXPECT_TRUE(group->node().activeSelf());
    EXPECT_EQ(group->anchorMin, glm::vec2(0.3f, 0.6f));
    EXPECT_EQ(group->anchorMax, glm::vec2(0.3f, 0.6f));
    EXPECT_EQ(group->anchoredPosition, glm::vec2(0.0f));

    s.hud->HideUpgradeButtons();
    EXPECT_FALSE(group->node().activeSelf());
    EXPECT_EQ(group->anchorMin, glm::vec2(0.0f));
    EXPECT_EQ(group->anchorMax, glm::vec2(0.0f));

    s.hud->DisplayUpgradeButtonsAtCoordinates({0.7f, 0.2f});
    EXPECT_TRUE(group->node().activeSelf());
    EXPECT_EQ(group->anchorMin, glm::vec2(0.7f, 0.2f));
    // With no side selected the controller hides them again in its next frame.
    s.Frames(1);
    EXPECT_FALSE(group->node().activeSelf());
    EXPECT_EQ(group->anchorMin, glm::vec2(0.0f));
}

TEST_F(MarkersTest, TheOilButtonsPivotLandsOnTheScreenPoint) {
    UiRect* oil = s.hud->boilingOilButton->node().GetComponent<UiRect>();
    // The second point is left of the screen's edge and has a negative depth, so the position must
    // be taken without clamping. The depth goes into positionZ, apart from x and y.
    for (const glm::vec3 p :
         {glm::vec3(640.0f, 700.0f, 21.5f), glm::vec3(-50.0f, 2000.0f, -3.0f)}) {
        s.hud->MoveBoilingOilButton(p);
        EXPECT_NEAR(oil->worldPosition().x, p.x, 1e-3f);
        EXPECT_NEAR(oil->worldPosition().y, p.y, 1e-3f);
        EXPECT_FLOAT_EQ(oil->positionZ, p.z);
    }
}

TEST_F(MarkersTest, ATouchMarkShowsAtItsPointForAFifthOfASecond) {
    s.hud->AddTouchAtCoordinates({0.25f, 0.75f});
    Node* mark = s.Find("TouchMark");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->parent().get(), &s.hud->node());
    EXPECT_EQ(mark->GetComponent<UiRect>()->anchorMin, glm::vec2(0.25f, 0.75f));
    EXPECT_EQ(mark->GetComponent<UiRect>()->anchorMax, glm::vec2(0.25f, 0.75f));
    // The two runs bracket the fifth of a second: the mark is still there after 0.15 s and gone
    // after 0.25 s.
    s.Run(0.15f);
    EXPECT_TRUE(s.Find("TouchMark"));
    s.Run(0.1f);
    EXPECT_FALSE(s.Find("TouchMark"));
}

}  // namespace
}  // namespace hk::siege
