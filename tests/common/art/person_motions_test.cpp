// The shared people's motions, on the engine's test person: falling, the head ends near the
// ground.

#include "common/art/person_motions.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/render/model.h"
#include "platform/render/pose_checks.h"
#include "platform/render/posing.h"
#include "platform/render/test_models.h"

namespace hk::common {
namespace {

// Poses one model twice with the same motion, at the start and two seconds in, and compares the
// height of its head. The motions and test models are set up before they are looked up by name.
TEST(PersonMotionsTest, FallenTheHeadIsNearTheGround) {
    const PersonMotions& motions = UsePersonMotions();
    EXPECT_EQ(FindMotion("Fall"), motions.fall);
    ASSERT_EQ(motions.fall->rig, Rig::Humanoid);
    UseTestModels();
    const Model* person = FindModel("test_person");
    ASSERT_NE(person, nullptr);
    const std::size_t head = PartWithRole(*person, human_joint::kHead);
    std::vector<glm::mat4> pose;
    PoseInput in;
    in.motion = motions.fall;
    PoseModel(*person, in, pose);
    // Column 3 of a part's matrix is its translation, so its y is the head's height.
    EXPECT_GT(pose[head][3].y, 1.4f) << "upright as the fall starts";
    in.stateTime = 2.0f;
    PoseModel(*person, in, pose);
    EXPECT_LT(pose[head][3].y, 0.5f) << "fallen, the head is near the ground";
}

}  // namespace
}  // namespace hk::common
