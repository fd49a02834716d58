// Edge arrows: none for spiders in plain sight or low and unmarked; one on the left or right edge
// for a spider near the top round behind the tower, the short way round; one on the edge the way
// a marked spider lies when it is off the play area; the marked first when there are more than
// the pool holds; none under a panel.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/math.h"
#include "siege/hud/edge_arrows.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

class EdgeArrowsTest : public ::testing::Test {
protected:
    EdgeArrowsTest() {
        s.UseLightSpiders();
        s.BeginMatch();
        arrows = s.Get<EdgeArrows>("Overlay");
    }
    /// A spider that stays where it is put, on `side` at `height`, `out` from the axis.
    NodeHandle Put(int side, float height, float out = 8.2f, bool marked = false) {
        NodeHandle n = s.scene.CreateNode("Spider", s.spiders->child(side));
        n->SetLocalPosition(SideDirection(side) * out + glm::vec3(0.0f, height, 0.0f));
        Spider* spider = n->AddComponent<Spider>();
        spider->side = side;
        spider->gameController = s.controller;
        s.Frames(1);  // set up: alive
        if (marked) s.controller->targets[side].push_back(n);
        return n;
    }
    std::vector<UiRect*> Shown() {
        s.Frames(1);
        std::vector<UiRect*> out;
        for (const Ref<UiRect>& a : arrows->arrows) {
            if (a && IsShown(a->node())) out.push_back(a.get());
        }
        return out;
    }
    float Rotation(UiRect* arrow) { return EdgeArrows::ImageOf(*arrow)->rotation; }
    Rect Area() { return arrows->area->rect(); }

    SiegeScene s{7, "arrows.json"};
    EdgeArrows* arrows = nullptr;
};

TEST_F(EdgeArrowsTest, NoArrowForASpiderInSightOrLowAndUnmarked) {
    ASSERT_NE(arrows, nullptr);
    Put(4, 15.0f, 8.2f, true);  // marked, on the face in view
    Put(4, 18.0f);              // near the top, in view
    Put(1, -20.0f);             // round behind the tower but low and unmarked
    EXPECT_TRUE(Shown().empty());
}

TEST_F(EdgeArrowsTest, ASpiderNearTheTopBehindTheTowerGetsAnArrowTheShortWayRound) {
    // The camera looks along +z at side 4; its right is +x. Side 0 faces +x and a little +z.
    Put(0, 18.0f);
    std::vector<UiRect*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    const glm::vec3 at = shown[0]->worldPosition();
    EXPECT_GT(at.x, Area().center().x) << "on the right";
    EXPECT_FLOAT_EQ(Rotation(shown[0]), -90.0f) << "pointing right";
    EXPECT_EQ(EdgeArrows::ImageOf(*shown[0])->color.r, arrows->nearTopColor.r);
}

TEST_F(EdgeArrowsTest, AMarkedSpiderOffTheAreaGetsAnArrowOnTheEdgeTheWayItLies) {
    // Far out on the ground below the camera's view: off the bottom of the picture.
    NodeHandle far = Put(4, -60.0f, 60.0f, true);
    const glm::vec3 v = Camera::main(s.scene)->WorldToScreenPoint(SpiderAimPoint(*far));
    ASSERT_FALSE(Area().Contains(glm::vec2(v))) << "the set-up puts it out of sight";
    std::vector<UiRect*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    const glm::vec2 at = glm::vec2(shown[0]->worldPosition());
    EXPECT_TRUE(Area().Contains(at));
    // It points from the area's middle towards the spider.
    const glm::vec2 way = glm::normalize(glm::vec2(v) - Area().center());
    const float a = glm::radians(Rotation(shown[0]) + 90.0f);
    EXPECT_GT(glm::dot(way, glm::vec2(std::cos(a), std::sin(a))), 0.99f);
    EXPECT_EQ(EdgeArrows::ImageOf(*shown[0])->color.g, arrows->markedColor.g);
}

TEST_F(EdgeArrowsTest, TheMarkedComeFirstAndNoneShowUnderAPanel) {
    const int pool = static_cast<int>(arrows->arrows.size());
    for (int i = 0; i < pool; ++i) Put(1, 13.0f + static_cast<float>(i));
    NodeHandle marked = Put(1, -30.0f, 8.2f, true);
    std::vector<UiRect*> shown = Shown();
    ASSERT_EQ(static_cast<int>(shown.size()), pool) << "no more than the pool holds";
    EXPECT_EQ(EdgeArrows::ImageOf(*shown[0])->color.g, arrows->markedColor.g)
        << "the marked spider's arrow is among them, first";
    (void)marked;
    s.hud->ShowPause();
    EXPECT_TRUE(Shown().empty());
}

TEST_F(EdgeArrowsTest, WhenThereAreMoreThanThePoolHoldsTheHighestGetThem) {
    // Round behind the tower on the far face, still in front of the camera: each arrow sits on
    // the side edge at its spider's height on screen (all of them within the edge's length).
    const int pool = static_cast<int>(arrows->arrows.size());
    std::vector<NodeHandle> spiders;
    for (int i = 0; i < pool + 2; ++i) {
        spiders.push_back(Put(1, 12.5f + 0.4f * static_cast<float>(i)));
    }
    std::vector<UiRect*> shown = Shown();
    ASSERT_EQ(static_cast<int>(shown.size()), pool);
    const Camera* camera = Camera::main(s.scene);
    auto screenHeight = [&](int i) {
        return camera->WorldToScreenPoint(SpiderAimPoint(*spiders[static_cast<size_t>(i)])).y;
    };
    const float lowestShown = screenHeight(2);  // the two lowest go without
    for (UiRect* arrow : shown) EXPECT_GE(arrow->worldPosition().y, lowestShown - 0.5f);
    EXPECT_NEAR(shown[0]->worldPosition().y, screenHeight(pool + 1), 0.5f) << "the highest first";
}

}  // namespace
}  // namespace hk::siege
