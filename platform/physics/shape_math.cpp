/*
 * Tests rays and points against a sphere, capsule, box, plane-bounded solid and triangle, holding
 * no state between calls. The ray functions solve for the distance at which a unit direction first
 * enters the shape, and write to hit only when they return true. Those for solids first refuse an
 * origin inside or on the surface, which their entry formulas rely on. The capsule is put together
 * from simpler pieces: a core segment, a cylinder side and two end spheres. Box and convex solids
 * are both clipped as ranges of distance along the ray, keeping the latest entry and the earliest
 * exit.
 */
#include "platform/physics/shape_math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/norm.hpp>
#include <limits>

namespace hk::shapes {

namespace {

// The clamp keeps the component index valid, so an axis of 7 acts as 2 (z).
glm::vec3 Axis(int axis) {
    glm::vec3 a(0.0f);
    a[std::clamp(axis, 0, 2)] = 1.0f;
    return a;
}

// Smallest t >= 0 where |origin + dir t - centre| = radius, for an origin outside the sphere.
bool EnterSphere(glm::vec3 origin, glm::vec3 dir, glm::vec3 centre, float radius, float* t) {
    // Solves t*t + 2*b*t + c = 0, whose leading coefficient is 1 only because dir is a unit
    // vector. From (-5,0,0) along +x at a unit sphere at the origin, b = -5, c = 24 and disc = 1,
    // so t = 5 - 1 = 4.
    const glm::vec3 m = origin - centre;
    const float b = glm::dot(m, dir);
    const float c = glm::dot(m, m) - radius * radius;
    // Outside and heading away, both roots are negative, so there is nothing ahead to enter.
    if (c > 0.0f && b > 0.0f) return false;
    const float disc = b * b - c;
    if (disc < 0.0f) return false;
    *t = std::max(-b - std::sqrt(disc), 0.0f);
    return true;
}

}  // namespace

// ---- Rays ----

bool RaySphere(glm::vec3 origin, glm::vec3 dir, float maxDistance, float radius, RayHit* hit) {
    if (glm::length2(origin) <= radius * radius) return false;
    float t;
    if (!EnterSphere(origin, dir, glm::vec3(0.0f), radius, &t) || t > maxDistance) return false;
    hit->distance = t;
    hit->normal = glm::normalize(origin + dir * t);
    return true;
}

bool RayCapsule(glm::vec3 origin, glm::vec3 dir, float maxDistance, int axis, float halfSegment,
                float radius, RayHit* hit) {
    const glm::vec3 u = Axis(axis);
    const glm::vec3 a = -u * halfSegment;
    const glm::vec3 b = u * halfSegment;
    const glm::vec3 nearest = ClosestPointOnSegment(origin, a, b);
    // Outside the capsule also means outside both end spheres, which EnterSphere needs further
    // down.
    if (glm::length2(origin - nearest) <= radius * radius) return false;

    // Side of the infinite cylinder first, then the two end spheres.
    float best = std::numeric_limits<float>::infinity();
    glm::vec3 normal(0.0f);
    const glm::vec3 oPerp = origin - u * glm::dot(origin, u);
    const glm::vec3 dPerp = dir - u * glm::dot(dir, u);
    const float qa = glm::dot(dPerp, dPerp);
    // A ray parallel to the axis has almost no perpendicular part. It cannot enter through the
    // side, and qa would be a divisor near zero, so the end spheres alone decide.
    if (qa > 1e-12f) {
        const float qb = glm::dot(oPerp, dPerp);
        const float qc = glm::dot(oPerp, oPerp) - radius * radius;
        const float disc = qb * qb - qa * qc;
        if (disc >= 0.0f) {
            // The smaller root is the entry. It counts only between the segment's ends, since the
            // cylinder solved here has no ends of its own.
            const float t = (-qb - std::sqrt(disc)) / qa;
            const float along = glm::dot(origin + dir * t, u);
            if (t >= 0.0f && std::abs(along) <= halfSegment) {
                best = t;
                normal = glm::normalize(oPerp + dPerp * t);
            }
        }
    }
    for (const glm::vec3& end : {a, b}) {
        float t;
        if (EnterSphere(origin, dir, end, radius, &t) && t < best) {
            best = t;
            normal = glm::normalize(origin + dir * t - end);
        }
    }
    // With nothing hit, best is still infinity and exceeds any finite maxDistance.
    if (best > maxDistance) return false;
    hit->distance = best;
    hit->normal = normal;
    return true;
}

bool RayBox(glm::vec3 origin, glm::vec3 dir, float maxDistance, glm::vec3 halfExtents,
            RayHit* hit) {
    // Each axis narrows the range [tEnter, tExit] in which the ray is between that pair of faces.
    // From (-3,0,0) along +x with half extents of 1, x gives 2 to 4, so the hit is at 2 with
    // normal -x. Starting tExit at maxDistance also rejects hits that are too far.
    float tEnter = 0.0f;
    float tExit = maxDistance;
    int enterAxis = -1;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(origin[i]) > halfExtents[i]) inside = false;
        // Parallel to this pair of faces the ray never crosses them, so either it is between them
        // all along or it misses. Handling it here also avoids the division by zero.
        if (std::abs(dir[i]) < 1e-12f) {
            if (std::abs(origin[i]) > halfExtents[i]) return false;
            continue;
        }
        float t0 = (-halfExtents[i] - origin[i]) / dir[i];
        float t1 = (halfExtents[i] - origin[i]) / dir[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tEnter) {
            tEnter = t0;
            enterAxis = i;
        }
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return false;
    }
    // No entering axis means that no face was crossed ahead of the origin, and there would be no
    // normal to report.
    if (inside || enterAxis < 0) return false;
    hit->distance = tEnter;
    hit->normal = glm::vec3(0.0f);
    hit->normal[enterAxis] = dir[enterAxis] > 0.0f ? -1.0f : 1.0f;
    return true;
}

bool RayConvex(glm::vec3 origin, glm::vec3 dir, float maxDistance,
               std::span<const glm::vec4> planes, RayHit* hit) {
    if (planes.empty() || InsidePlanes(origin, planes)) return false;
    float tEnter = 0.0f;
    float tExit = maxDistance;
    int enterPlane = -1;
    for (size_t i = 0; i < planes.size(); ++i) {
        const glm::vec3 n(planes[i]);
        const float dist = glm::dot(n, origin) - planes[i].w;  // > 0 outside this face
        const float denom = glm::dot(n, dir);
        if (std::abs(denom) < 1e-12f) {
            if (dist > 0.0f) return false;
            continue;
        }
        const float t = -dist / denom;
        // Moving against the outward normal crosses into this half-space, otherwise out of it. The
        // solid is where all half-spaces overlap, so the last entry is the true one and its plane
        // gives the normal.
        if (denom < 0.0f) {
            if (t > tEnter) {
                tEnter = t;
                enterPlane = static_cast<int>(i);
            }
        } else {
            tExit = std::min(tExit, t);
        }
        if (tEnter > tExit) return false;
    }
    if (enterPlane < 0) return false;
    hit->distance = tEnter;
    hit->normal = glm::vec3(planes[static_cast<size_t>(enterPlane)]);
    return true;
}

bool RayTriangle(glm::vec3 origin, glm::vec3 dir, float maxDistance, glm::vec3 a, glm::vec3 b,
                 glm::vec3 c, RayHit* hit) {
    const glm::vec3 e1 = b - a;
    const glm::vec3 e2 = c - a;
    const glm::vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    // The determinant vanishes when the ray runs parallel to the triangle or the triangle has no
    // area.
    if (std::abs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const glm::vec3 s = origin - a;
    // u and v are the weights of b and c at the crossing, and both must be non-negative with a sum
    // of at most 1. With a = (0,0,0), b = (1,0,0), c = (0,1,0), a ray from (0.25,0.25,1) along -z
    // gives u = v = 0.25 and t = 1.
    const float u = glm::dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = glm::dot(e2, q) * inv;
    if (t < 0.0f || t > maxDistance) return false;
    glm::vec3 n = glm::normalize(glm::cross(e1, e2));
    // Turned to face the ray's origin, whatever the winding of a, b and c.
    if (glm::dot(n, dir) > 0.0f) n = -n;
    hit->distance = t;
    hit->normal = n;
    return true;
}

// ---- Closest points ----

glm::vec3 ClosestPointOnSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    if (len2 <= 0.0f) return a;
    const float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
    return a + ab * t;
}

glm::vec3 ClosestPointOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // Voronoi regions of the vertices, edges and face, in turn.
    const glm::vec3 ab = b - a;
    const glm::vec3 ac = c - a;
    const glm::vec3 ap = p - a;
    const float d1 = glm::dot(ab, ap);
    const float d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp);
    const float d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    // vc, vb and va are the unscaled weights of c, b and a. One that is not positive puts p's
    // projection on or past the opposite edge, and the sign tests beside it confirm that p falls
    // between that edge's ends.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp);
    const float d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const float denom = va + vb + vc;
    if (std::abs(denom) < 1e-20f) return a;  // degenerate triangle
    const float v = vb / denom;
    const float w = vc / denom;
    return a + ab * v + ac * w;
}

glm::vec3 ClosestPointSphere(glm::vec3 p, float radius) {
    const float len2 = glm::length2(p);
    if (len2 <= radius * radius) return p;
    return p * (radius / std::sqrt(len2));
}

glm::vec3 ClosestPointCapsule(glm::vec3 p, int axis, float halfSegment, float radius) {
    const glm::vec3 u = Axis(axis);
    const glm::vec3 q = ClosestPointOnSegment(p, -u * halfSegment, u * halfSegment);
    // The offset from the core segment is shortened to the radius. For axis 1, halfSegment 1 and
    // radius 0.5, the point (0,5,0) has q = (0,1,0) and gives (0,1.5,0), while a point inside
    // comes back up to rounding.
    return q + ClosestPointSphere(p - q, radius);
}

glm::vec3 ClosestPointBox(glm::vec3 p, glm::vec3 halfExtents) {
    return glm::clamp(p, -halfExtents, halfExtents);
}

bool InsidePlanes(glm::vec3 p, std::span<const glm::vec4> planes) {
    // With no planes nothing can exclude the point, so the answer is true.
    for (const glm::vec4& plane : planes) {
        if (glm::dot(glm::vec3(plane), p) - plane.w > 0.0f) return false;
    }
    return true;
}

// ---- Separation ----

bool SegmentBeyondAPlane(glm::vec3 a, glm::vec3 b, std::span<const glm::vec4> planes, float reach) {
    // A plane's distance is linear along the segment: its nearer end decides.
    for (const glm::vec4& p : planes) {
        const glm::vec3 n(p);
        if (std::min(glm::dot(n, a), glm::dot(n, b)) - p.w > reach) return true;
    }
    return false;
}

}  // namespace hk::shapes
