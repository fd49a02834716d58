// The tower's sides: each face's outward direction and the direction along it, exact where they
// should be, and a camera orbiting above a face is turned to look at that face.

#include "siege/match/tower_side.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "siege/match/princess_game_controller.h"

namespace hk::siege {
namespace {

constexpr float kHalfSqrt3 = 0.86602540f;

testing::AssertionResult Near(glm::vec3 actual, glm::vec3 expected, float tol) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tol))))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << actual.x << ", " << actual.y << ", " << actual.z << " is not " << expected.x << ", "
           << expected.y << ", " << expected.z;
}

TEST(TowerSide, DirectionsAndLaterals) {
    struct Case {
        int side;
        glm::vec3 d, lateral;
        float facing;  // heading about world up, from +z towards +x
    };
    const std::vector<Case> cases = {
        {0, {kHalfSqrt3, 0, 0.5f}, {-0.5f, 0, kHalfSqrt3}, 60},
        {1, {0, 0, 1}, {-1, 0, 0}, 0},
        {2, {-kHalfSqrt3, 0, 0.5f}, {-0.5f, 0, -kHalfSqrt3}, 300},
        {3, {-kHalfSqrt3, 0, -0.5f}, {0.5f, 0, -kHalfSqrt3}, 240},
        {4, {0, 0, -1}, {1, 0, 0}, 180},
        {5, {kHalfSqrt3, 0, -0.5f}, {0.5f, 0, kHalfSqrt3}, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side));
        const glm::vec3 d = SideDirection(c.side);
        // Exact, so that zeros stay zeros and faces meet without seams.
        EXPECT_FLOAT_EQ(d.x, c.d.x);
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_FLOAT_EQ(d.z, c.d.z);
        const glm::vec3 l = SideLateral(c.side);
        EXPECT_TRUE(Near(l, c.lateral, 1e-6f));
        EXPECT_TRUE(Near(l, glm::cross(d, kWorldUp), 0.0f));
        EXPECT_FLOAT_EQ(glm::length(d), 1.0f);
        EXPECT_LE(std::fabs(DeltaAngle(Yaw(LookRotation(d)), c.facing)), 1e-3f);
    }
}

TEST(TowerSide, ACameraOrbitingTheTowerFacesTheFaceBelowIt) {
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE("side " + std::to_string(s));
        const glm::vec3 camera = 22.0f * SideDirection(s) + 40.0f * kWorldUp;
        const glm::quat look = LookRotation(glm::vec3(0, 24, 0) - camera);
        EXPECT_EQ(SideFacingYaw(Yaw(look)), s);
    }
}

}  // namespace
}  // namespace hk::siege
