// Procedural poses: two-bone reach, and the motions picked by the animator's state.

#include "platform/render/posing.h"

#include <gtest/gtest.h>

#include "content/siege/art/siege_art.h"
#include "content/zombies/art/zombie_art.h"

#include <cmath>

#include "platform/render/model.h"

namespace hk {
namespace {

// The game's art these cases draw on.
const bool kArtInUse = (UseSiegeArt(), UseZombieArt(), true);

glm::vec3 Origin(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

TEST(SolveTwoBoneTest, KeepsBothLengthsAndBendsTowardsThePole) {
    struct Case {
        glm::vec3 root, target, pole;
        float a, b;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1.5f, 0, 0}, {0, 1, 0}, 1.0f, 1.0f},
        {{1, 2, 3}, {1, 2, 4}, {0, 0, -1}, 2.0f, 1.5f},     // pole along the reach: any side
        {{0, 0, 0}, {9, 0, 0}, {0, 1, 0}, 1.0f, 1.0f},      // out of reach: as far as it goes
        {{0, 0, 0}, {0, 0.01f, 0}, {1, 0, 0}, 1.0f, 0.5f},  // nearer than the lengths allow
    };
    for (const Case& c : cases) {
        glm::vec3 end;
        const glm::vec3 mid = SolveTwoBone(c.root, c.target, c.a, c.b, c.pole, &end);
        EXPECT_NEAR(glm::distance(c.root, mid), c.a, 1e-3f);
        EXPECT_NEAR(glm::distance(mid, end), c.b, 1e-3f);
        if (glm::distance(c.root, c.target) < c.a + c.b &&
            glm::distance(c.root, c.target) > std::abs(c.a - c.b)) {
            EXPECT_NEAR(glm::distance(end, c.target), 0.0f, 1e-3f);
        }
    }
    glm::vec3 end;
    const glm::vec3 knee = SolveTwoBone({0, 0, 0}, {1.5f, 0, 0}, 1.0f, 1.0f, {0, 1, 0}, &end);
    EXPECT_GT(knee.y, 0.0f);
}

class SpiderPoseTest : public ::testing::Test {
protected:
    const Model& spider = *FindModel("spider_normal");
    std::vector<glm::mat4> pose;

    /// Where leg i's tibia ends (its foot), in model space.
    glm::vec3 Foot(int leg) const {
        for (std::size_t p = 0; p < spider.parts.size(); ++p) {
            if (spider.parts[p].role == spider_joint::kTibia + leg)
                return glm::vec3(pose[p] * glm::vec4(1, 0, 0, 1));
        }
        return glm::vec3(0.0f);
    }
};

TEST_F(SpiderPoseTest, WalkingFeetStepOnTheWallAndTheCycleRepeats) {
    PoseInput in;
    in.state = "Walk";
    int planted = 0;
    for (int k = 0; k < 8; ++k) {
        in.normalizedTime = static_cast<float>(k) / 8.0f;
        PoseModel(spider, in, pose);
        for (int leg = 0; leg < 8; ++leg) {
            const glm::vec3 f = Foot(leg);
            EXPECT_GE(f.y, -0.05f) << "feet never sink into the wall";
            if (std::abs(f.y) < 0.05f) ++planted;
        }
    }
    EXPECT_GT(planted, 8 * 8 / 2) << "most feet are planted at any time";
    in.normalizedTime = 0.3f;
    PoseModel(spider, in, pose);
    const std::vector<glm::mat4> a = pose;
    in.normalizedTime = 1.3f;
    PoseModel(spider, in, pose);
    for (std::size_t i = 0; i < pose.size(); ++i) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(glm::distance(a[i][c], pose[i][c]), 0.0f, 1e-3f);
    }
}

TEST_F(SpiderPoseTest, DeathDrawsTheLegsInAndAttackRaisesTheFrontOnes) {
    PoseInput in;
    in.state = "Walk";
    PoseModel(spider, in, pose);
    float reachAlive = 0.0f;
    for (int leg = 0; leg < 8; ++leg)
        reachAlive += glm::length(glm::vec2(Foot(leg).x, Foot(leg).z));
    in.state = "Death";
    in.stateTime = 2.0f;
    PoseModel(spider, in, pose);
    float reachDead = 0.0f;
    for (int leg = 0; leg < 8; ++leg) reachDead += glm::length(glm::vec2(Foot(leg).x, Foot(leg).z));
    EXPECT_LT(reachDead, reachAlive * 0.6f);

    in.state = "Attack1";
    in.normalizedTime = 0.45f;
    PoseModel(spider, in, pose);
    EXPECT_GT(Foot(0).y, 2.0f) << "a front leg is raised to strike";
    EXPECT_LT(Foot(2).y, 0.5f) << "the middle legs hold on";
}

TEST(HumanPoseTest, TheNockedArrowShowsOnlyWhileDrawing) {
    const Model& bowman = *FindModel("bowman");
    std::vector<glm::mat4> pose;
    std::size_t arrow = 0;
    for (std::size_t i = 0; i < bowman.parts.size(); ++i) {
        if (bowman.parts[i].role == human_joint::kHeldRight) arrow = i;
    }
    ASSERT_NE(arrow, 0u);
    struct Case {
        const char* state;
        float t;
        bool shown;
    };
    for (const Case& c : {Case{"NockArrow", 0.5f, true}, Case{"Idle", 0.5f, false},
                          Case{"FireArrow", 0.5f, false}}) {
        PoseInput in;
        in.state = c.state;
        in.normalizedTime = c.t;
        PoseModel(bowman, in, pose);
        EXPECT_EQ(pose[arrow][3][3] != 0.0f, c.shown) << c.state;
    }
}

TEST(HumanPoseTest, SpearmanThrustReachesForwardAndComesBack) {
    const Model& spearman = *FindModel("spearman");
    std::vector<glm::mat4> pose;
    std::size_t spear = 0;
    for (std::size_t i = 0; i < spearman.parts.size(); ++i) {
        if (spearman.parts[i].role == human_joint::kHeldRight) spear = i;
    }
    auto reach = [&](float t) {
        PoseInput in;
        in.state = "Attack";
        in.normalizedTime = t;
        PoseModel(spearman, in, pose);
        return Origin(pose[spear]).z;
    };
    EXPECT_GT(reach(0.55f), reach(0.0f) + 0.2f);
    EXPECT_NEAR(reach(1.0f), reach(0.0f), 0.05f);
}

TEST(GatePoseTest, LeavesSwingOpenOverTheClipAndShutWhenClosing) {
    const Model& gate = *FindModel("gate_left");
    std::vector<glm::mat4> pose;
    auto angle = [&](const char* state, float t) {
        PoseInput in;
        in.state = state;
        in.normalizedTime = t;
        PoseModel(gate, in, pose);
        const glm::vec3 x = glm::vec3(pose[0][0]);
        return glm::degrees(std::atan2(-x.z, x.x));
    };
    EXPECT_NEAR(angle("Opening", 0.0f), 0.0f, 0.01f);
    EXPECT_NEAR(std::abs(angle("Opening", 1.0f)), 105.0f, 0.01f);
    EXPECT_NEAR(std::abs(angle("Closing", 1.0f)), 0.0f, 0.01f);
}

TEST(StaticPoseTest, PartsSitAtTheirRestPlacement) {
    const Model& tower = *FindModel("tower");
    std::vector<glm::mat4> pose;
    PoseModel(tower, PoseInput{}, pose);
    ASSERT_EQ(pose.size(), tower.parts.size());
    for (const glm::mat4& m : pose) EXPECT_EQ(m, glm::mat4(1.0f));
}

}  // namespace
}  // namespace hk
