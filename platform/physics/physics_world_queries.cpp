// The physics world's queries: rays, sphere overlaps and nearest points, answered exactly
// (see physics_world_queries.h).

#include <algorithm>
#include <cmath>
#include <glm/gtx/norm.hpp>
#include <limits>

#include "platform/core/log.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/shape_math.h"

namespace hk {

namespace {

// Answers ray casts, sphere overlaps and nearest-point questions against the shapes' exact
// geometry. Each query first calls SyncForQuery, so that slots and frames match the nodes before
// anything is read. Raycast and OverlapSphere then let the broadphase offer objects whose boxes
// may be reached and test each of their shapes; the nearest-point calls go straight to the slots.
// The shape tests move the question into the shape's own frame and turn the answer back. The
// candidates list is shared scratch space, cleared by each query that fills it.
constexpr float kFarDistance = 1e5f;  // an "unlimited" ray ends here

/// Whether a query of these layers, with or without triggers, looks at the shape.
bool QueryLooksAt(const ShapeSlot& s, uint32_t layerMask, bool hitTriggers) {
    // Layer 3 passes mask 8, since 8 >> 3 is 1, but not mask 4. The layer must be below 32, as a
    // longer shift of a 32-bit mask is undefined.
    return ((layerMask >> s.layer) & 1u) != 0 && (!s.trigger || hitTriggers);
}

/// Sets a broadphase walk's ray: along the unit direction `dir`, out to `reach`.
void AimRay(btBroadphaseRayCallback& cb, glm::vec3 dir, float reach) {
    for (int i = 0; i < 3; ++i) {
        // A zero component gets a huge finite inverse instead of a division by zero, which could
        // put NaN into the box tests. Direction (0, -1, 0) gives inverses (large, -1, large) and
        // signs (0, 1, 0).
        cb.m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
        cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0.0f;
    }
    // The limit is a multiple of the direction, so it equals a distance only because `dir` has
    // length one.
    cb.m_lambda_max = reach;
}

// Collects the slot index of each object offered and does no exact test. Bullet's ray callback is
// also a box callback, so the same type serves both RayTest and AabbTest.
struct CandidateCallback : btBroadphaseRayCallback {
    std::vector<int>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj->getUserIndex() >= 0) out->push_back(obj->getUserIndex());
        return true;
    }
};

// Keeps the nearest hit by shortening the ray at each one: after a hit at 4, a triangle at 6 is
// out of range, so whatever is still found may replace best.
struct TriangleRay : btTriangleCallback {
    glm::vec3 origin{0.0f};
    glm::vec3 dir{0.0f};
    float maxDistance = 0.0f;
    bool found = false;
    shapes::RayHit best;
    void processTriangle(btVector3* tri, int, int) override {
        shapes::RayHit h;
        if (shapes::RayTriangle(origin, dir, maxDistance, ToGlm(tri[0]), ToGlm(tri[1]),
                                ToGlm(tri[2]), &h)) {
            maxDistance = h.distance;
            best = h;
            found = true;
        }
    }
};

// Keeps the nearest point over the triangles offered. A bestDistance2 still at infinity tells the
// caller that no triangle was offered at all.
struct TriangleNearest : btTriangleCallback {
    glm::vec3 point{0.0f};
    float bestDistance2 = std::numeric_limits<float>::infinity();
    glm::vec3 best{0.0f};
    void processTriangle(btVector3* tri, int, int) override {
        const glm::vec3 q =
            shapes::ClosestPointOnTriangle(point, ToGlm(tri[0]), ToGlm(tri[1]), ToGlm(tri[2]));
        const float d2 = glm::length2(q - point);
        if (d2 < bestDistance2) {
            bestDistance2 = d2;
            best = q;
        }
    }
};

// Tries each triangle of a flat list, three corners apiece; leftover corners at the end are
// ignored, and an empty list gives `p` back.
glm::vec3 NearestOnTriangles(const std::vector<glm::vec3>& tris, glm::vec3 p) {
    glm::vec3 best = p;
    float bestDistance2 = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        const glm::vec3 q = shapes::ClosestPointOnTriangle(p, tris[i], tris[i + 1], tris[i + 2]);
        const float d2 = glm::length2(q - p);
        if (d2 < bestDistance2) {
            bestDistance2 = d2;
            best = q;
        }
    }
    return best;
}

}  // namespace

// Needs a shape that is placed in Bullet: with a negative s.object the index would be out of
// range.
inline btTransform PhysicsWorld::Impl::ShapeFrame(const ShapeSlot& s) const {
    const ObjectSlot& o = objects[static_cast<size_t>(s.object)];
    return o.object->getWorldTransform() * s.local;
}

// A shape without a Bullet object is placed from its stored pose. The offset turns with the pose:
// offset (1, 0, 0) under a quarter turn about y lands at (0, 0, -1) from pose.pos.
inline btTransform PhysicsWorld::Impl::FrameOf(const ShapeSlot& s) const {
    if (s.object >= 0) return ShapeFrame(s);
    return MakeTransform(s.pose.pos + s.pose.rot * s.offset, s.pose.rot);
}

// Carries the ray into the shape's frame, where the shape is centred and unrotated. The move is
// rigid, so hit distances hold in the world unchanged and the normal alone has to be turned back.
// `dir` must have length one for maxDistance to be a distance.
inline bool PhysicsWorld::Impl::RayShape(const ShapeSlot& s, glm::vec3 origin, glm::vec3 dir,
                                         float maxDistance, shapes::RayHit* hit) const {
    const btTransform frame = FrameOf(s);
    const glm::quat rot = ToGlm(frame.getRotation());
    // The conjugate is the inverse because the rotation has unit length.
    const glm::quat inv = glm::conjugate(rot);
    const glm::vec3 o = inv * (origin - ToGlm(frame.getOrigin()));
    const glm::vec3 d = inv * dir;
    bool found = false;
    switch (s.kind) {
        case ShapeKind::Sphere:
            found = shapes::RaySphere(o, d, maxDistance, s.radius, hit);
            break;
        case ShapeKind::Capsule:
            found = shapes::RayCapsule(o, d, maxDistance, s.axis, s.halfSegment, s.radius, hit);
            break;
        case ShapeKind::Box:
            found = shapes::RayBox(o, d, maxDistance, s.halfExtents, hit);
            break;
        case ShapeKind::Mesh:
            if (s.isHull) {
                found = shapes::RayConvex(o, d, maxDistance, s.planes, hit);
            } else {
                TriangleRay cb;
                cb.origin = o;
                cb.dir = d;
                cb.maxDistance = maxDistance;
                // The cast is unchecked: a Mesh shape that is not a hull must hold a triangle mesh
                // in s.bt here.
                static_cast<btBvhTriangleMeshShape*>(s.bt.get())
                    ->performRaycast(&cb, ToBt(o), ToBt(o + d * maxDistance));
                found = cb.found;
                if (found) *hit = cb.best;
            }
            break;
    }
    if (found) hit->normal = rot * hit->normal;
    return found;
}

// Starts from the point itself, so a mesh that offers no triangle returns the point unchanged.
inline glm::vec3 PhysicsWorld::Impl::ClosestPoint(const ShapeSlot& s, glm::vec3 point) const {
    const btTransform frame = FrameOf(s);
    const glm::quat rot = ToGlm(frame.getRotation());
    const glm::vec3 pos = ToGlm(frame.getOrigin());
    const glm::vec3 p = glm::conjugate(rot) * (point - pos);
    glm::vec3 q = p;
    switch (s.kind) {
        case ShapeKind::Sphere:
            q = shapes::ClosestPointSphere(p, s.radius);
            break;
        case ShapeKind::Capsule:
            q = shapes::ClosestPointCapsule(p, s.axis, s.halfSegment, s.radius);
            break;
        case ShapeKind::Box:
            q = shapes::ClosestPointBox(p, s.halfExtents);
            break;
        case ShapeKind::Mesh:
            if (s.isHull) {
                // The triangles describe just the surface; without the plane test, a point inside
                // the hull would be pulled out to the nearest face.
                q = shapes::InsidePlanes(p, s.planes) ? p : NearestOnTriangles(s.triangles, p);
            } else if (s.bt) {
                TriangleNearest cb;
                cb.point = p;
                // A box this wide around the shape's origin takes in the whole mesh, since the
                // nearest triangle may lie anywhere.
                const btVector3 far(kFarDistance, kFarDistance, kFarDistance);
                static_cast<const btConcaveShape*>(s.bt.get())->processAllTriangles(&cb, -far, far);
                if (cb.bestDistance2 < std::numeric_limits<float>::infinity()) q = cb.best;
            }
            break;
    }
    return pos + rot * q;
}

// Touching exactly counts as overlapping. Squared lengths are compared to spare a square root:
// radii 1 and 0.5 with centres 1.5 apart give 2.25 <= 2.25, a hit.
inline bool PhysicsWorld::Impl::SphereOverlaps(const ShapeSlot& s, glm::vec3 centre,
                                               float radius) const {
    const btTransform frame = FrameOf(s);
    const glm::quat rot = ToGlm(frame.getRotation());
    const glm::vec3 c = glm::conjugate(rot) * (centre - ToGlm(frame.getOrigin()));
    const float r2 = radius * radius;
    switch (s.kind) {
        case ShapeKind::Sphere:
            return glm::length2(c) <= (s.radius + radius) * (s.radius + radius);
        case ShapeKind::Capsule: {
            // A capsule is a segment thickened by its radius, so the test becomes sphere against
            // sphere at the segment's nearest point.
            glm::vec3 u(0.0f);
            u[s.axis] = s.halfSegment;
            const glm::vec3 q = shapes::ClosestPointOnSegment(c, -u, u);
            return glm::length2(c - q) <= (s.radius + radius) * (s.radius + radius);
        }
        case ShapeKind::Box:
            return glm::length2(c - shapes::ClosestPointBox(c, s.halfExtents)) <= r2;
        case ShapeKind::Mesh: {
            if (s.isHull) {
                // A small sphere deep inside a hull is far from every face: with radius 0.1 and
                // the nearest face 1 away, 1 <= 0.01 fails, and the plane test alone finds the
                // overlap.
                return shapes::InsidePlanes(c, s.planes) ||
                       glm::length2(c - NearestOnTriangles(s.triangles, c)) <= r2;
            }
            TriangleNearest cb;
            cb.point = c;
            // A triangle outside this box cannot be within the radius, so it need not be visited.
            // If none is offered the distance stays infinite and the answer is no. Only the
            // surface counts, so a sphere floating inside a closed mesh does not overlap it.
            const btVector3 reach(radius, radius, radius);
            static_cast<const btConcaveShape*>(s.bt.get())
                ->processAllTriangles(&cb, ToBt(c) - reach, ToBt(c) + reach);
            return cb.bestDistance2 <= r2;
        }
    }
    return false;
}

/// A ray query that asks only whether anything is hit: each object offered is tried at once (its
/// shapes that the query looks at), and the first hit ends the walk. Whatever is hit first, the
/// answer is the one the nearest-hit search gives.
struct AnyHitCallback : btBroadphaseRayCallback {
    // Held by reference, so the callback must not outlive the query that made it.
    const PhysicsWorld::Impl& im;
    glm::vec3 origin, dir;
    float reach;
    uint32_t layerMask;
    bool hitTriggers;
    bool found = false;
    AnyHitCallback(const PhysicsWorld::Impl& w, glm::vec3 o, glm::vec3 d, float r, uint32_t mask,
                   bool triggers)
        : im(w), origin(o), dir(d), reach(r), layerMask(mask), hitTriggers(triggers) {}
    bool process(const btBroadphaseProxy* proxy) override {
        // Returning false asks the walk to end; this turns away any object offered after that.
        if (found) return false;
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj->getUserIndex() < 0) return true;
        const ObjectSlot& o = im.objects[static_cast<size_t>(obj->getUserIndex())];
        for (int si : o.shapes) {
            const ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
            if (!QueryLooksAt(s, layerMask, hitTriggers)) continue;
            shapes::RayHit h;
            // The full reach is used each time, with no shortening, since it does not matter which
            // hit is nearest.
            if (im.RayShape(s, origin, dir, reach, &h)) {
                found = true;
                return false;
            }
        }
        return true;
    }
};

// Finds the nearest shape along the ray, or with a null `hit` just whether there is one. The
// direction may have any length: (0, 0, 2) with maxDistance 10 reaches 10 units, not 20. `hit` is
// written only when the result is true.
bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                           uint32_t layerMask, bool hitTriggers, RaycastHit* hit) {
    Impl& im = *impl_;
    const float len = glm::length(direction);
    // Written as a negated comparison so that a NaN length fails too; isfinite turns away an
    // overflowing one. The warning is logged once per world, to keep a caller that repeats this
    // each frame from flooding the log.
    if (!(len > 1e-12f) || !std::isfinite(len)) {
        if (!im.warnedDirection) LogError("Raycast: the direction has no length; nothing is hit");
        im.warnedDirection = true;
        return false;
    }
    // Also refuses NaN. An infinite distance passes and is cut to kFarDistance below, which keeps
    // the ray's end point finite.
    if (!(maxDistance > 0.0f)) return false;
    const glm::vec3 dir = direction / len;
    const float reach = std::min(maxDistance, kFarDistance);
    // Must come before the broadphase walk, which would otherwise see boxes from before the nodes
    // moved.
    im.SyncForQuery(layerMask);

    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * reach);
    const bool withApart = (layerMask & im.apartLayers) != 0;
    if (!hit) {
        // Only whether anything is hit: the walk may stop at the first shape hit.
        AnyHitCallback any(im, origin, dir, reach, layerMask, hitTriggers);
        AimRay(any, dir, reach);
        im.broadphase.AnyRayTest(from, to, any, withApart);
        return any.found;
    }
    CandidateCallback cb;
    cb.out = &im.candidates;
    im.candidates.clear();
    AimRay(cb, dir, reach);
    im.broadphase.RayTest(from, to, cb, withApart);

    int bestShape = -1;
    shapes::RayHit best;
    best.distance = reach;
    for (int oi : im.candidates) {
        const ObjectSlot& o = im.objects[static_cast<size_t>(oi)];
        for (int si : o.shapes) {
            const ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
            if (!QueryLooksAt(s, layerMask, hitTriggers)) continue;
            shapes::RayHit h;
            // Each hit shortens the ray for the shapes after it: once something is hit at 5, a
            // shape at 8 is no longer found.
            if (!im.RayShape(s, origin, dir, best.distance, &h)) continue;
            // At equal distances the lower serial wins, so the answer does not depend on the order
            // of the walk: serials 9 and 4 both at 2.5 give 4. The bestShape check keeps a first
            // hit at exactly full reach from being taken for a tie.
            if (bestShape >= 0 && h.distance == best.distance &&
                s.serial > im.shapes[static_cast<size_t>(bestShape)].serial) {
                continue;
            }
            best = h;
            bestShape = si;
        }
    }
    if (bestShape < 0) return false;
    const ShapeSlot& s = im.shapes[static_cast<size_t>(bestShape)];
    hit->point = origin + dir * best.distance;
    hit->normal = best.normal;
    hit->distance = best.distance;
    hit->collider = s.ref;
    hit->node = s.node;
    // A shape without an owning body leaves the rigidbody empty and gives its own node as
    // bodyNode.
    hit->rigidbody = s.owner >= 0 ? im.bodies[static_cast<size_t>(s.owner)].ref : Ref<RigidBody>();
    hit->bodyNode = s.owner >= 0 ? im.bodies[static_cast<size_t>(s.owner)].node : s.node;
    return true;
}

// A negative, NaN or infinite radius gives an empty list; zero is allowed and tests a single
// point.
std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(glm::vec3 centre, float radius,
                                                       uint32_t layerMask, bool hitTriggers) {
    Impl& im = *impl_;
    std::vector<Ref<Collider>> out;
    if (!(radius >= 0.0f) || !std::isfinite(radius)) return out;
    im.SyncForQuery(layerMask);
    CandidateCallback cb;
    cb.out = &im.candidates;
    im.candidates.clear();
    const btVector3 reach(radius, radius, radius);
    im.broadphase.AabbTest(ToBt(centre) - reach, ToBt(centre) + reach, cb,
                           (layerMask & im.apartLayers) != 0);

    std::vector<std::pair<uint32_t, int>> found;
    // The broadphase compared boxes, so a candidate may still miss the sphere, for example near a
    // corner; the exact test decides.
    for (int oi : im.candidates) {
        const ObjectSlot& o = im.objects[static_cast<size_t>(oi)];
        for (int si : o.shapes) {
            const ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
            if (!QueryLooksAt(s, layerMask, hitTriggers)) continue;
            if (im.SphereOverlaps(s, centre, radius)) found.emplace_back(s.serial, si);
        }
    }
    // Orders the result by serial, so callers get the same sequence however the broadphase
    // happened to offer the objects.
    std::sort(found.begin(), found.end());
    out.reserve(found.size());
    for (const auto& [serial, si] : found) out.push_back(im.shapes[static_cast<size_t>(si)].ref);
    return out;
}

// Falls back to the node's position when the collider has no slot or no usable geometry.
glm::vec3 PhysicsWorld::ClosestPointOn(const Collider& collider, glm::vec3 point) {
    Impl& im = *impl_;
    if (collider.slot_ < 0) return collider.node().position();
    im.SyncForQuery(kAllLayers);
    // Looked up after the sync, because the geometry and placement checked below may have changed
    // during it.
    const ShapeSlot& s = im.shapes[static_cast<size_t>(collider.slot_)];
    if (!s.geometryValid || !s.bt) return collider.node().position();
    return im.ClosestPoint(s, point);
}

// Takes the nearest point over the body's own shapes. A body without a slot gives its node's
// position; one with no shape placed in it gives BodyCentre.
glm::vec3 PhysicsWorld::ClosestPointOnBody(const RigidBody& body, glm::vec3 point) {
    Impl& im = *impl_;
    if (body.slot_ < 0) return body.node().position();
    im.SyncForQuery(kAllLayers);
    const BodySlot& b = im.bodies[static_cast<size_t>(body.slot_)];
    glm::vec3 best = BodyCentre(body);
    float bestDistance2 = std::numeric_limits<float>::infinity();
    for (int si : b.owned) {
        const ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
        // Skips owned shapes placed otherwise, such as triggers, which are not part of the body's
        // solid form.
        if (s.placement != Placement::Body) continue;
        const glm::vec3 q = im.ClosestPoint(s, point);
        const float d2 = glm::length2(q - point);
        // On equal distances the shape earlier in b.owned is kept.
        if (d2 < bestDistance2) {
            bestDistance2 = d2;
            best = q;
        }
    }
    return best;
}

}  // namespace hk
