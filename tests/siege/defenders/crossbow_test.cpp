// A crossbow on its own: its colours, the nearest spider in range, turning at 45 degrees a
// second within its plane, the reload interval and the bolts it launches.

#include "siege/defenders/crossbow.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fields_of.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "siege/defenders/crossbow_bolt.h"
#include "siege/scene/defender_templates.h"
#include "test_steps.h"

namespace hk::siege {
namespace {

constexpr int kCrossbowSide = 3;

// A crossbow at the origin looking along +z with world up as its up, so its bow turns in the
// horizontal plane; the targets are plain nodes under side 3's container.
class CrossbowTest : public ::testing::Test {
protected:
    Scene scene{4};
    NodeHandle container;
    NodeHandle crossbowNode;
    NodeHandle bow;
    Crossbow* crossbow = nullptr;

    void SetUp() override {
        container = scene.CreateNode("Spiders");
        for (int side = 0; side < 6; ++side) {
            scene.CreateNode("Side" + std::to_string(side), container);
        }
        crossbowNode = scene.CreateNode("Crossbow");
        crossbowNode->AddComponent<Renderable>("crossbow");
        bow = scene.CreateNode("Bow", crossbowNode);
        bow->AddComponent<Renderable>("crossbow_bow");
        crossbow = crossbowNode->AddComponent<Crossbow>();
        crossbow->crossbowBoltTemplate = MakeCrossbowBoltTemplate();
        crossbow->spidersContainer = container;
        crossbow->crossbowSide = kCrossbowSide;
        crossbow->launchRate = 1000.0f;  // reloaded every frame unless a test says otherwise
        crossbow->activeTime = 1.0f;
    }
    NodeHandle Target(glm::vec3 position, int side = kCrossbowSide) {
        NodeHandle n = scene.CreateNode("Spider", container->child(side));
        n->SetPosition(position);
        return n;
    }
    std::vector<NodeHandle> Bolts() const {
        std::vector<NodeHandle> out;
        scene.ForEachNode([&](Node& n) {
            if (n.GetComponent<CrossbowBolt>() && !n.destroyPending()) out.push_back(n.handle());
        });
        return out;
    }
    glm::vec4 BowColor() const { return bow->GetComponent<Renderable>()->material.color; }
    float Yaw() const { return Yaw(bow->rotation()); }
    static float Yaw(glm::quat q) { return hk::Yaw(q); }
    /// Game times of the frames that launched a bolt.
    std::vector<float> LaunchTimes(float seconds, float frame = kFrame) {
        std::vector<float> times;
        size_t seen = Bolts().size();
        for (float t = 0.0f; t < seconds; t += frame) {
            scene.Frame(frame);
            const size_t now = Bolts().size();
            if (now > seen) times.push_back(scene.clock().time);
            seen = now;
        }
        return times;
    }
};

// ---- State ----

TEST_F(CrossbowTest, DarkGreyAtSetUpThenWhileActiveWhite) {
    crossbowNode->SetActive(false);
    scene.Frame(kFrame);
    crossbow->Start();  // the set-up call on its own
    EXPECT_TRUE(crossbow->isActive);
    EXPECT_EQ(BowColor(), glm::vec4(0.25f, 0.25f, 0.25f, 1.0f));
    crossbow->Update();
    EXPECT_EQ(BowColor(), glm::vec4(1.0f));
}

TEST_F(CrossbowTest, ANonPositiveActiveTimeSwitchesItOffInItsFirstFrameForGood) {
    crossbow->activeTime = 0.0f;
    Target(glm::vec3(10.0f, 0.0f, 0.0f));
    scene.Frame(kFrame);
    EXPECT_FALSE(crossbow->isActive);
    EXPECT_EQ(BowColor(), glm::vec4(0.25f, 0.25f, 0.25f, 1.0f));
    const float turned = Yaw();  // that first frame still turned
    EXPECT_GT(turned, 0.0f);
    for (int i = 0; i < 120; ++i) scene.Frame(kFrame);
    EXPECT_FLOAT_EQ(Yaw(), turned);
    EXPECT_TRUE(Bolts().empty());
    EXPECT_FALSE(crossbow->isActive);
}

TEST_F(CrossbowTest, APositiveActiveTimeKeepsItOn) {
    for (int i = 0; i < 300; ++i) scene.Frame(kFrame);
    EXPECT_TRUE(crossbow->isActive);
    EXPECT_EQ(BowColor(), glm::vec4(1.0f));
}

// ---- Target choice ----

struct PickCase {
    const char* name;
    std::vector<glm::vec3> targets;  // in child order
    int picked;                      // -1: none in range
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

class CrossbowPick : public CrossbowTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(CrossbowPick, TurnsTowardsTheNearestInRangeLowerIndexOnATie) {
    const PickCase& c = GetParam();
    for (const glm::vec3& p : c.targets) Target(p);
    Target(glm::vec3(0.0f, 0.0f, 2.0f), kCrossbowSide + 1);  // another side's spider never counts
    scene.Frame(kFrame);
    if (c.picked < 0) {
        EXPECT_FLOAT_EQ(Yaw(), 0.0f);
        EXPECT_TRUE(Bolts().empty());
        return;
    }
    const glm::vec3 to = c.targets[static_cast<size_t>(c.picked)];
    const float goal = Yaw(LookRotation(glm::vec3(to.x, 0.0f, to.z), kWorldUp));
    const float turned = DeltaAngle(0.0f, Yaw());
    if (DeltaAngle(0.0f, goal) == 0.0f) {
        EXPECT_NEAR(turned, 0.0f, 1e-3f);
        EXPECT_EQ(Bolts().size(), 1u);  // straight ahead: shot at once
    } else {
        // One frame's worth of the turn, towards the picked target.
        EXPECT_NEAR(std::abs(turned), 45.0f * kFrame, 1e-3f);
        EXPECT_GT(turned * DeltaAngle(0.0f, goal), 0.0f);
        EXPECT_TRUE(Bolts().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrossbowPick,
    ::testing::Values(
        PickCase{"NearerAhead", {{0.0f, 0.0f, 10.0f}, {20.0f, 0.0f, 0.0f}}, 0},
        PickCase{"NearerToTheSide", {{0.0f, 0.0f, 20.0f}, {10.0f, 0.0f, 0.0f}}, 1},
        PickCase{"NearerBehindTheOtherSide", {{0.0f, 0.0f, 20.0f}, {-10.0f, 0.0f, 0.0f}}, 1},
        PickCase{"JustInRange", {{0.0f, 0.0f, 31.6f}}, 0},
        PickCase{"JustOutOfRange", {{0.0f, 0.0f, 31.7f}}, -1},
        PickCase{"OutOfRangeIsNeverTheNearest", {{0.0f, 0.0f, 40.0f}, {25.0f, 0.0f, 25.0f}}, -1},
        PickCase{"HeightCountsForRange", {{0.0f, 30.0f, 10.0f}}, -1},
        PickCase{"TieGoesToTheLowerIndex", {{0.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 0.0f}}, 0},
        PickCase{"TieTheOtherWayRound", {{10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CrossbowTest, NoSpiderOnItsSideMeansItHoldsItsAimWhileTheTimerRuns) {
    crossbow->launchRate = 0.5f;
    for (int i = 0; i < 600; ++i) scene.Frame(kFrame);  // ten seconds without a target
    EXPECT_FLOAT_EQ(Yaw(), 0.0f);
    EXPECT_GT(FieldsOf(*crossbow)["timeSinceLastLaunch"].get<float>(), 9.9f);
    // Straight ahead: launched in the very first frame it is there.
    Target(glm::vec3(0.0f, 0.0f, 12.0f));
    scene.Frame(kFrame);
    EXPECT_EQ(Bolts().size(), 1u);
}

// ---- Turning and launching ----

TEST_F(CrossbowTest, ATargetNinetyDegreesOffIsShotOnceTheBowHasTurned85Degrees) {
    Target(glm::vec3(15.0f, 0.0f, 0.0f));
    const std::vector<float> times = LaunchTimes(3.0f);
    ASSERT_FALSE(times.empty());
    // From the set-up frame on, 45 degrees a second.
    EXPECT_NEAR(times[0], 85.0f / 45.0f + kFrame, 1.5f * kFrame);
    EXPECT_NEAR(DeltaAngle(0.0f, Yaw()), 90.0f, 1e-3f);  // and it lands on the goal
}

TEST_F(CrossbowTest, ALaunchRateOfTwoLaunchesAtMostEveryHalfSecond) {
    crossbow->launchRate = 2.0f;
    Target(glm::vec3(0.0f, 0.0f, 12.0f));
    const std::vector<float> times = LaunchTimes(3.0f);
    ASSERT_GE(times.size(), 5u);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GE(times[i] - times[i - 1], 0.5f - 1e-4f);
        EXPECT_LT(times[i] - times[i - 1], 0.5f + kFrame + 1e-4f);
    }
}

TEST_F(CrossbowTest, ALaunchRateOfZeroTurnsButNeverLaunches) {
    crossbow->launchRate = 0.0f;
    Target(glm::vec3(-12.0f, 0.0f, 0.0f));
    LaunchTimes(3.0f);
    EXPECT_TRUE(Bolts().empty());
    EXPECT_NEAR(DeltaAngle(0.0f, Yaw()), -90.0f, 1e-3f);
}

TEST_F(CrossbowTest, TheBoltLeavesAboveTheNodeParallelToThePlaneAtTwentyUnitsASecond) {
    crossbowNode->SetPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    // Up and ahead: aimed at through its projection into the bow's plane.
    Target(glm::vec3(1.0f, 9.0f, 13.0f));
    scene.Frame(kFrame);
    const std::vector<NodeHandle> bolts = Bolts();
    ASSERT_EQ(bolts.size(), 1u);
    Node& bolt = *bolts[0];
    EXPECT_LT(glm::distance(bolt.position(), glm::vec3(1.0f, 2.75f, 3.0f)), 1e-4f);
    EXPECT_LT(AngleBetween(bolt.rotation(), bow->rotation()), 0.01f);
    const glm::vec3 velocity = bolt.GetComponent<RigidBody>()->velocity();
    EXPECT_LT(glm::distance(velocity, glm::vec3(0.0f, 0.0f, 20.0f)), 1e-3f);
}

TEST_F(CrossbowTest, ATiltedCrossbowTurnsInItsOwnPlane) {
    // Its up along +x: the bow turns in the y-z plane and can aim down a wall.
    crossbowNode->SetRotation(LookRotation(kForward, glm::vec3(1.0f, 0.0f, 0.0f)));
    Target(glm::vec3(3.0f, -12.0f, 0.0f));
    LaunchTimes(3.0f);
    const glm::vec3 forward = bow->forward();
    EXPECT_LT(glm::distance(forward, glm::vec3(0.0f, -1.0f, 0.0f)), 1e-3f);
    const std::vector<NodeHandle> bolts = Bolts();
    ASSERT_FALSE(bolts.empty());
    // Launched 0.75 along the crossbow's up, flying straight down parallel to the plane.
    EXPECT_NEAR(bolts[0]->GetComponent<RigidBody>()->velocity().x, 0.0f, 1e-3f);
}

TEST_F(CrossbowTest, AtMostOneBoltAFrameAndNoneWithoutItsContainer) {
    Target(glm::vec3(0.0f, 0.0f, 5.0f));
    Target(glm::vec3(0.0f, 0.0f, 6.0f));
    scene.Frame(kFrame);
    EXPECT_EQ(Bolts().size(), 1u);
    crossbow->spidersContainer = nullptr;
    NodeHandle other = scene.CreateNode("Crossbow2");
    scene.CreateNode("Bow", other);
    Crossbow* lonely = other->AddComponent<Crossbow>();
    lonely->crossbowBoltTemplate = MakeCrossbowBoltTemplate();
    lonely->launchRate = 1000.0f;
    scene.Frame(kFrame);
    EXPECT_TRUE(lonely->isActive);
    EXPECT_EQ(Bolts().size(), 2u);  // only the first crossbow's second bolt
}

TEST(CrossbowBoltLife, RemovesItselfFiveSecondsAfterLaunch) {
    Scene scene;
    NodeHandle bolt = scene.Instantiate(MakeCrossbowBoltTemplate(), glm::vec3(0.0f), kIdentity);
    scene.Frame(0.1f);
    for (int i = 0; i < 49; ++i) scene.Frame(0.1f);
    EXPECT_TRUE(bolt);
    scene.Frame(0.1f);
    scene.Frame(0.1f);
    EXPECT_FALSE(bolt);
}

}  // namespace
}  // namespace hk::siege
