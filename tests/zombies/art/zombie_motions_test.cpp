// The zombies' two walks on the zombie model: arms reaching out in front, and a limp that drags
// the right foot; both in the library under their names.

#include "zombies/art/zombie_motions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/render/model.h"
#include "platform/render/pose_checks.h"
#include "platform/render/posing.h"
#include "zombies/art/zombie_art.h"

namespace hk::zombies {
namespace {

class ZombieMotionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseZombieArt();
        model = FindModel("zombie");
        ASSERT_NE(model, nullptr);
    }
    const ZombieMotions& motions = UseZombieMotions();
    const Model* model = nullptr;
    std::vector<glm::mat4> pose;

    void Pose(const Motion* motion, float time) {
        PoseInput in;
        in.motion = motion;
        in.normalizedTime = 0.3f;
        in.time = time;
        PoseModel(*model, in, pose);
    }
};

TEST_F(ZombieMotionsTest, BothAreInTheLibraryUnderTheirNames) {
    EXPECT_EQ(FindMotion("Shamble"), motions.shamble);
    EXPECT_EQ(FindMotion("Limp"), motions.limp);
    EXPECT_EQ(motions.shamble->rig, Rig::Humanoid);
    EXPECT_EQ(motions.limp->rig, Rig::Humanoid);
}

TEST_F(ZombieMotionsTest, ShamblingTheHandsReachOutInFront) {
    // Where the left hand is, relative to the head, standing and shambling.
    const std::size_t head = PartWithRole(*model, human_joint::kHead);
    const std::size_t forearm = PartWithRole(*model, human_joint::kForearmL);
    auto hand = [&](const Motion* motion) {
        Pose(motion, 0.0f);
        // A forearm runs along its -y for its length.
        return glm::vec3(pose[forearm] * glm::vec4(0, -1, 0, 1)) - PoseOrigin(pose[head]);
    };
    const glm::vec3 standing = hand(&Stand());
    EXPECT_GT(hand(motions.shamble).z, standing.z + 0.3f) << "shambling, they reach out in front";
    EXPECT_GT(hand(motions.limp).z, standing.z + 0.3f) << "limping too";
}

TEST_F(ZombieMotionsTest, ALimpLiftsTheRightFootLessThanTheLeft) {
    // The highest each ankle rises over two seconds of walking.
    auto highest = [&](const Motion* motion, int shin) {
        float top = -10.0f;
        for (int k = 0; k < 80; ++k) {
            Pose(motion, 0.025f * static_cast<float>(k));
            top = std::max(top,
                           glm::vec3(pose[PartWithRole(*model, shin)] * glm::vec4(0, -1, 0, 1)).y);
        }
        return top;
    };
    const float left = highest(motions.limp, human_joint::kShinL);
    const float right = highest(motions.limp, human_joint::kShinR);
    EXPECT_GT(left, right + 0.02f);
    EXPECT_NEAR(highest(motions.shamble, human_joint::kShinL),
                highest(motions.shamble, human_joint::kShinR), 0.01f);
}

}  // namespace
}  // namespace hk::zombies
