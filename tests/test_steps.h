#pragma once
// Small helpers many test files share: the frame step a 60 Hz display gives, and a vector
// comparison that names the axis that is off.

#include <gtest/gtest.h>

#include <glm/glm.hpp>

namespace hk {

/// One frame of a 60 Hz display, the step most tests advance by.
inline constexpr float kFrame = 1.0f / 60.0f;

/// Expects each axis of `actual` within `tolerance` of `expected`.
inline void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace hk
