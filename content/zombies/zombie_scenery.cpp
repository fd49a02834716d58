/*
 * Works out the scenery's shapes from angles round the tower's axis. Every corner goes through
 * AroundTower, and the ramp's surface takes its height from RampHeight, so the mesh follows the
 * same slope as anything else placed with those two functions.
 */
#include "content/zombies/zombie_scenery.h"

#include <algorithm>
#include <cmath>

#include "content/zombies/zombies_tuning.h"

namespace hk {

namespace zt = zombies_tuning;

glm::vec3 AroundTower(float degrees, float radius, float height) {
    const float a = glm::radians(degrees);
    return glm::vec3(std::sin(a) * radius, height, -std::cos(a) * radius);
}

float RampHeight(float degrees) {
    // Where the straight slope would go below zero, the surface stays level at zero.
    return std::max(0.0f, zt::kRampBaseHeight + zt::kRampRisePerDegree * degrees);
}

SceneryMesh RampMesh() {
    SceneryMesh m;
    auto quad = [&m](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        // Taken before the insert, so the indices point at this quad's own four corners: the
        // second quad has base 4 and triangles 4 5 6 and 4 6 7.
        const auto base = static_cast<uint32_t>(m.vertices.size());
        m.vertices.insert(m.vertices.end(), {a, b, c, d});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    const float inner = zt::kTowerRadius;
    const float outer = zt::kRampOuterRadius;
    // Rounded, since a quotient such as 35.9999 would lose the last step if cut off.
    const int steps = static_cast<int>(
        std::lround((zt::kRampEndAngle - zt::kRampStartAngle) / zt::kRampStepDegrees));
    for (int i = 0; i < steps; ++i) {
        const float a0 = zt::kRampStartAngle + zt::kRampStepDegrees * static_cast<float>(i);
        const float a1 = a0 + zt::kRampStepDegrees;
        const float y0 = RampHeight(a0);
        const float y1 = RampHeight(a1);
        const float u0 = y0 - zt::kRampThickness;
        const float u1 = y1 - zt::kRampThickness;
        quad(AroundTower(a0, inner, y0), AroundTower(a1, inner, y1), AroundTower(a1, outer, y1),
             AroundTower(a0, outer, y0));
        quad(AroundTower(a0, outer, u0), AroundTower(a1, outer, u1), AroundTower(a1, outer, y1),
             AroundTower(a0, outer, y0));
        quad(AroundTower(a0, inner, u0), AroundTower(a0, outer, u0), AroundTower(a1, outer, u1),
             AroundTower(a1, inner, u1));
    }
    return m;
}

std::vector<glm::vec3> TowerHull() {
    std::vector<glm::vec3> corners;
    // Each turn adds a bottom and a top corner; with 8 sides the pairs would stand 45 degrees
    // apart.
    for (int k = 0; k < zt::kTowerSides; ++k) {
        const float a = 360.0f * static_cast<float>(k) / static_cast<float>(zt::kTowerSides);
        corners.push_back(AroundTower(a, zt::kTowerRadius, 0.0f));
        corners.push_back(AroundTower(a, zt::kTowerRadius, zt::kTowerHeight));
    }
    return corners;
}

}  // namespace hk
