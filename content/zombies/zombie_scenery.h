#pragma once
// The zombie-defence scenery's shapes, laid out as its meshes draw it: the round tower, the
// spiral ramp, the ground, and the doors on the ramp.

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace hk {

/// A triangle mesh: vertices and three indices per triangle.
struct SceneryMesh {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
};

/// The point at `degrees` round the axis (0 on the -z side, 90 on +x), `radius` out, at `height`.
glm::vec3 AroundTower(float degrees, float radius, float height);

/// Height of the ramp's surface at `degrees` round the tower (never below the ground).
float RampHeight(float degrees);

/// The ramp's surface, outer rim and underside, from the ground to its top end.
SceneryMesh RampMesh();

/// The corners of the tower's prism (a convex hull).
std::vector<glm::vec3> TowerHull();

}  // namespace hk
