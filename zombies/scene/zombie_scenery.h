#pragma once
// The zombie-defence scenery's collision shapes, laid out as its meshes draw it: the round tower,
// the spiral ramp and the doors on the ramp. Both are made of small convex pieces, one per step
// of the drawn ramp and one per face of the drawn tower: a zombie standing on the ramp or passing
// the wall then meets one or two pieces of eight corners each, instead of the many triangles of a
// mesh or a hull of eighty corners whose bounds cover every zombie on the ramp.

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace hk::zombies {

/// The corners of one convex piece.
using ConvexPiece = std::vector<glm::vec3>;

/// The point at `degrees` round the axis (0 on the -z side, 90 on +x), `radius` out, at `height`.
glm::vec3 AroundTower(float degrees, float radius, float height);

/// Height of the ramp's surface at `degrees` round the tower (never below the ground).
float RampHeight(float degrees);

/// The ramp from the ground to its top end, one piece per kRampPieceDegrees: the surface from
/// the wall to the outer rim, and the underside.
std::vector<ConvexPiece> RampPieces();

/// A triangle mesh: vertices and three indices per triangle.
struct SceneryMesh {
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
};

/// Each ramp piece's underside and outer rim, each a mesh of its own. A ray that starts inside the
/// ramp (a railgun's shot going on through what it hit) meets these, as it would meet the faces of
/// a hollow ramp; the solid piece around its start does not count for it.
std::vector<SceneryMesh> RampUndersides();

/// The tower's wall, one slab per face of its prism, from the ground to its top.
std::vector<ConvexPiece> TowerWallPieces();

}  // namespace hk::zombies
