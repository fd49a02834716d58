#pragma once
// Exact ray and distance tests against the primitive shapes, each in the shape's own frame
// (origin at its centre, axes along its rotation). The physics world's queries use them after the
// broadphase has picked the candidates, so that answers are exact and not bounding boxes.

#include <glm/glm.hpp>
#include <span>

namespace hk::shapes {

/// Where a ray first enters a shape: distance along the unit direction and the outward normal.
struct RayHit {
    float distance = 0.0f;
    glm::vec3 normal{0.0f};
};

// ---- Rays (a ray that starts inside the shape does not hit it) ----

bool RaySphere(glm::vec3 origin, glm::vec3 dir, float maxDistance, float radius, RayHit* hit);
/// Capsule along `axis` (0 x, 1 y, 2 z): segment from -halfSegment to +halfSegment, radius around.
bool RayCapsule(glm::vec3 origin, glm::vec3 dir, float maxDistance, int axis, float halfSegment,
                float radius, RayHit* hit);
bool RayBox(glm::vec3 origin, glm::vec3 dir, float maxDistance, glm::vec3 halfExtents, RayHit* hit);
/// Convex polyhedron given by outward planes (xyz = unit normal, w = offset: n·p = w on the face).
bool RayConvex(glm::vec3 origin, glm::vec3 dir, float maxDistance,
               std::span<const glm::vec4> planes, RayHit* hit);
/// Both faces of a triangle count.
bool RayTriangle(glm::vec3 origin, glm::vec3 dir, float maxDistance, glm::vec3 a, glm::vec3 b,
                 glm::vec3 c, RayHit* hit);

// ---- Closest points (the point itself when inside a solid) ----

glm::vec3 ClosestPointOnSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b);
glm::vec3 ClosestPointOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c);
glm::vec3 ClosestPointSphere(glm::vec3 p, float radius);
glm::vec3 ClosestPointCapsule(glm::vec3 p, int axis, float halfSegment, float radius);
glm::vec3 ClosestPointBox(glm::vec3 p, glm::vec3 halfExtents);
/// True when p lies inside every plane (on a face counts as inside).
bool InsidePlanes(glm::vec3 p, std::span<const glm::vec4> planes);

// ---- Separation ----

/// True when the segment from a to b lies more than `reach` outside one of the planes, so that no
/// point of it comes within `reach` of the convex solid they bound. False means "maybe".
bool SegmentBeyondAPlane(glm::vec3 a, glm::vec3 b, std::span<const glm::vec4> planes, float reach);

}  // namespace hk::shapes
