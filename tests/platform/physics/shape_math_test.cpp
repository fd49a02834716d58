// Exact ray and closest-point tests of the primitive shapes, in their own frames.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/physics/shape_math.h"

namespace hk::shapes {
namespace {

// Casts rays at spheres, capsules, boxes, plane sets and triangles, then checks closest points and
// a quick test that puts a segment beyond a face plane. The ray tests are tables: each wraps one
// shape function in a lambda with the shape's size fixed and hands it to CheckRays with its cases.
// Sizes and positions are in the shape's own frame, centred on the origin except for the triangle.
// A ray that starts inside a solid counts as a miss, and the tables pin that rule down for each
// solid.
struct RayCase {
    const char* name;
    glm::vec3 origin;
    // Need not be unit length, since CheckRays normalizes it before the call.
    glm::vec3 dir;
    // Measured along the normalized direction, so it is a length in the shape's units and not a
    // multiple of dir.
    float maxDistance;
    bool hits;
    // Read only when hits is true, as is normal; the rows that miss fill both with zeros.
    float distance;
    glm::vec3 normal;
};

using RayFn = std::function<bool(glm::vec3, glm::vec3, float, RayHit*)>;

// Runs one shape function over its table. The lambda hides the shape's parameters, so solids with
// different arguments share the same checks.
void CheckRays(const RayFn& ray, const std::vector<RayCase>& cases) {
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        RayHit hit;
        // A wrong hit or miss ends the whole table here, because an ASSERT returns from this
        // function; going on would compare a distance and normal that may not have been written.
        ASSERT_EQ(ray(c.origin, glm::normalize(c.dir), c.maxDistance, &hit), c.hits);
        // On a miss the contents of hit are left unchecked, so the shape functions promise nothing
        // about them.
        if (!c.hits) continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-5f);
        // The length of the difference checks all three components at once, and fails for a
        // flipped normal, where it would be 2.
        EXPECT_NEAR(glm::length(hit.normal - c.normal), 0.0f, 1e-5f);
    }
}

// Radius 2 at the origin: from x = -5 the surface is met at x = -2, after 3 units. That is why a
// reach of 2.9 falls short, and why a parallel ray at y = 2.01 passes by.
TEST(ShapeRays, Sphere) {
    CheckRays(
        [](glm::vec3 o, glm::vec3 d, float m, RayHit* h) { return RaySphere(o, d, m, 2.0f, h); },
        {
            {"head on", {-5, 0, 0}, {1, 0, 0}, 100, true, 3, {-1, 0, 0}},
            {"too short", {-5, 0, 0}, {1, 0, 0}, 2.9f, false, 0, {}},
            {"pointing away", {-5, 0, 0}, {-1, 0, 0}, 100, false, 0, {}},
            {"passes by", {-5, 2.01f, 0}, {1, 0, 0}, 100, false, 0, {}},
            {"starts inside", {0.5f, 0, 0}, {1, 0, 0}, 100, false, 0, {}},
            {"from above", {0, 9, 0}, {0, -1, 0}, 100, true, 7, {0, 1, 0}},
        });
}

TEST(ShapeRays, CapsuleAlongY) {
    CheckRays([](glm::vec3 o, glm::vec3 d, float m,
                 RayHit* h) { return RayCapsule(o, d, m, 1, 1.5f, 0.5f, h); },
              {
                  {"side", {-5, 1, 0}, {1, 0, 0}, 100, true, 4.5f, {-1, 0, 0}},
                  {"top cap", {0, 9, 0}, {0, -1, 0}, 100, true, 7, {0, 1, 0}},
                  {"bottom cap", {0, -9, 0}, {0, 1, 0}, 100, true, 7, {0, -1, 0}},
                  {"beside the cap",
                   {-5, 1.9f, 0},
                   {1, 0, 0},
                   100,
                   true,
                   5 - std::sqrt(0.25f - 0.16f),
                   glm::normalize(glm::vec3(-std::sqrt(0.25f - 0.16f), 0.4f, 0))},
                  {"above the cap", {-5, 2.01f, 0}, {1, 0, 0}, 100, false, 0, {}},
                  {"starts inside", {0, -1.8f, 0}, {0, -1, 0}, 100, false, 0, {}},
              });
}

// Half extents 1, 2 and 3. The diagonal ray drops 3 units from y = 5 to the face at y = 2 while
// drifting 0.3 in x, still within the face; its path is 3 times the length of the unnormalized
// direction, about 3.015. "Parallel outside" has no z movement at z = 3.5, so the z extent must
// reject it without relying on a crossing point.
TEST(ShapeRays, Box) {
    CheckRays([](glm::vec3 o, glm::vec3 d, float m,
                 RayHit* h) { return RayBox(o, d, m, glm::vec3(1, 2, 3), h); },
              {
                  {"x face", {-5, 0, 0}, {1, 0, 0}, 100, true, 4, {-1, 0, 0}},
                  {"z face", {0, 0, 9}, {0, 0, -1}, 100, true, 6, {0, 0, 1}},
                  {"diagonal onto y face",
                   {0, 5, 0},
                   {0.1f, -1, 0},
                   100,
                   true,
                   3 * glm::length(glm::vec3(0.1f, -1, 0)),
                   {0, 1, 0}},
                  {"misses", {-5, 2.5f, 0}, {1, 0, 0}, 100, false, 0, {}},
                  {"parallel outside", {-5, 0, 3.5f}, {1, 0, 0}, 100, false, 0, {}},
                  {"starts inside", {0.5f, 0, 0}, {1, 0, 0}, 100, false, 0, {}},
                  {"too short", {-5, 0, 0}, {1, 0, 0}, 3.5f, false, 0, {}},
              });
}

// The same box as above given as planes, so the shared rows must give the same answers as RayBox.
TEST(ShapeRays, ConvexAsPlanesMatchesBox) {
    // Each plane has a unit axis in xyz and its distance from the origin in w; the three pairs
    // bound x at 1, y at 2 and z at 3 on either side.
    const std::vector<glm::vec4> planes = {{1, 0, 0, 1},  {-1, 0, 0, 1}, {0, 1, 0, 2},
                                           {0, -1, 0, 2}, {0, 0, 1, 3},  {0, 0, -1, 3}};
    CheckRays(
        [&](glm::vec3 o, glm::vec3 d, float m, RayHit* h) { return RayConvex(o, d, m, planes, h); },
        {
            {"x face", {-5, 0, 0}, {1, 0, 0}, 100, true, 4, {-1, 0, 0}},
            {"misses", {-5, 2.5f, 0}, {1, 0, 0}, 100, false, 0, {}},
            {"starts inside", {0.5f, 0, 0}, {1, 0, 0}, 100, false, 0, {}},
        });
}

// The normal turns towards the ray's origin whichever side is hit, so it can't be taken from the
// corner order alone. The point x = z = 0.9 lies inside the triangle's bounding square but outside
// its slanted edge, where the half width is only 0.05. The parallel ray runs within the triangle's
// own plane and still counts as a miss.
TEST(ShapeRays, TriangleBothFaces) {
    const glm::vec3 a(-1, 0, -1), b(1, 0, -1), c(0, 0, 1);
    CheckRays([&](glm::vec3 o, glm::vec3 d, float m,
                  RayHit* h) { return RayTriangle(o, d, m, a, b, c, h); },
              {
                  {"from above", {0, 3, 0}, {0, -1, 0}, 100, true, 3, {0, 1, 0}},
                  {"from below", {0, -3, 0}, {0, 1, 0}, 100, true, 3, {0, -1, 0}},
                  {"outside an edge", {0.9f, 3, 0.9f}, {0, -1, 0}, 100, false, 0, {}},
                  {"parallel", {-5, 0, 0}, {1, 0, 0}, 100, false, 0, {}},
              });
}

// Solids return an inside point unchanged, while outside points go to the surface. For the
// triangle, (2, 2, 0) lies beyond the slanted edge x + y = 2 and lands on its middle, (1, 1, 0),
// and (-1, -1, 0) is past both straight edges and lands on corner a.
TEST(ShapeClosest, PointsOnEachShape) {
    struct Case {
        const char* name;
        glm::vec3 got;
        glm::vec3 expected;
    };
    const glm::vec3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    // The closest-point calls run while this table is built, before the loop sets any trace, so
    // only the comparisons carry the case name.
    const std::vector<Case> cases = {
        {"segment middle", ClosestPointOnSegment({1, 5, 0}, {0, 0, 0}, {2, 0, 0}), {1, 0, 0}},
        {"segment end", ClosestPointOnSegment({-3, 1, 0}, {0, 0, 0}, {2, 0, 0}), {0, 0, 0}},
        {"triangle face", ClosestPointOnTriangle({0.5f, 0.5f, 3}, a, b, c), {0.5f, 0.5f, 0}},
        {"triangle vertex", ClosestPointOnTriangle({-1, -1, 0}, a, b, c), a},
        {"triangle edge", ClosestPointOnTriangle({2, 2, 0}, a, b, c), {1, 1, 0}},
        {"sphere outside", ClosestPointSphere({0, 4, 0}, 2), {0, 2, 0}},
        {"sphere inside", ClosestPointSphere({0, 1, 0}, 2), {0, 1, 0}},
        {"capsule side", ClosestPointCapsule({3, 1, 0}, 1, 1.5f, 0.5f), {0.5f, 1, 0}},
        {"capsule cap", ClosestPointCapsule({0, 5, 0}, 1, 1.5f, 0.5f), {0, 2, 0}},
        {"box corner", ClosestPointBox({3, 3, 3}, {1, 2, 3}), {1, 2, 3}},
        {"box inside", ClosestPointBox({0.5f, 0, 0}, {1, 2, 3}), {0.5f, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_NEAR(glm::length(k.got - k.expected), 0.0f, 1e-5f);
    }
}

// A segment is plainly apart from a convex solid when it lies beyond one face plane by more than
// the reach; a segment apart only across an edge or a corner is a "maybe".
TEST(ShapeSeparation, ASegmentBeyondAFacePlaneByMoreThanTheReach) {
    // The cube from -1 to 1, one plane per face in the same layout as the convex ray test.
    const std::vector<glm::vec4> cube = {{1, 0, 0, 1},  {-1, 0, 0, 1}, {0, 1, 0, 1},
                                         {0, -1, 0, 1}, {0, 0, 1, 1},  {0, 0, -1, 1}};
    struct Case {
        const char* name;
        glm::vec3 a, b;
        float reach;
        bool beyond;
    };
    // The end nearer to the plane decides: the standing segment starts 0.6 above the top, more
    // than its reach of 0.5, while the one from y = 1.4 is only 0.4 above. In the last row the
    // point is about 0.42 from the edge, beyond the reach of 0.35, but only 0.3 past either face,
    // so the answer stays false.
    const Case cases[] = {
        {"a point above the top", {0, 1.5f, 0}, {0, 1.5f, 0}, 0.4f, true},
        {"a point above the top, within reach", {0, 1.5f, 0}, {0, 1.5f, 0}, 0.6f, false},
        {"a standing segment above the top", {0.5f, 1.6f, 0}, {0.5f, 3, 0}, 0.5f, true},
        {"a segment reaching down into reach", {0.5f, 1.4f, 0}, {0.5f, 3, 0}, 0.5f, false},
        {"a segment crossing a face", {3, 0, 0}, {0, 0, 0}, 0.1f, false},
        {"inside", {0, 0, 0}, {0.5f, 0.5f, 0}, 0.0f, false},
        {"beside a face, below it", {-2, -0.5f, 0}, {-2.5f, -0.5f, 0}, 0.9f, true},
        {"apart only across an edge", {1.3f, 1.3f, 0}, {1.3f, 1.3f, 0}, 0.35f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentBeyondAPlane(c.a, c.b, cube, c.reach), c.beyond);
    }
}

}  // namespace
}  // namespace hk::shapes
