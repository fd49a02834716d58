// The physics world's shapes and their placement in Bullet (see physics_world_shapes.h).

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <glm/gtx/norm.hpp>

#include "platform/core/log.h"
#include "platform/physics/physics_world_impl.h"

namespace hk {

// ---- Geometry ----

void PhysicsWorld::Impl::BuildGeometry(ShapeSlot& s, const Collider& c, glm::vec3 scale,
                                       bool asHull) {
    // The Bullet shape goes before its triangle data, because a btBvhTriangleMeshShape keeps a
    // pointer to the mesh it was given. No collision object may still use the old shape at this
    // point; SyncShape detaches or unplaces it first.
    s.bt.reset();
    s.meshData.reset();
    s.planes.clear();
    s.triangles.clear();
    s.isHull = false;
    s.geometryValid = true;
    const glm::vec3 absScale = glm::abs(scale);
    switch (s.kind) {
        case ShapeKind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            s.offset = scale * sphere.center;
            // A Bullet sphere has one radius, so an uneven scale comes down to one factor.
            // SetSphereRadius repeats this formula for radius-only changes, so the two must stay
            // the same.
            s.radius = std::max(std::abs(sphere.radius) * MaxAbs(scale), kMinSize);
            s.bt = std::make_unique<btSphereShape>(s.radius);
            break;
        }
        case ShapeKind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            s.axis = capsule.direction;
            // Only the slot's axis is corrected. The geometry key keeps the raw direction, so a
            // bad value is reported once per rebuild and not at each sync.
            if (s.axis < 0 || s.axis > 2) {
                LogError("CapsuleCollider: direction must be 0 (x), 1 (y) or 2 (z); using 1");
                s.axis = 1;
            }
            const int a1 = (s.axis + 1) % 3;
            const int a2 = (s.axis + 2) % 3;
            s.offset = scale * capsule.center;
            s.radius =
                std::max(std::abs(capsule.radius) * std::max(absScale[a1], absScale[a2]), kMinSize);
            const float height = std::abs(capsule.height) * absScale[s.axis];
            // The height includes both caps: height 2 with radius 0.5 leaves a half segment of
            // 0.5. A height of 0.6 would give -0.2, which is clamped to 0, so the capsule becomes
            // a sphere.
            s.halfSegment = std::max(height * 0.5f - s.radius, 0.0f);
            const float segment = 2.0f * s.halfSegment;
            // Bullet's capsules take the distance between the cap centres, not the full height.
            if (s.axis == 0) s.bt = std::make_unique<btCapsuleShapeX>(s.radius, segment);
            if (s.axis == 1) s.bt = std::make_unique<btCapsuleShape>(s.radius, segment);
            if (s.axis == 2) s.bt = std::make_unique<btCapsuleShapeZ>(s.radius, segment);
            break;
        }
        case ShapeKind::Box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            s.offset = scale * box.center;
            s.halfExtents = glm::max(glm::abs(box.size * scale) * 0.5f, glm::vec3(kMinSize));
            auto shape = std::make_unique<btBoxShape>(ToBt(s.halfExtents));
            const float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
            // Bullet's usual margin of 0.04 would swallow a thin box, so it shrinks with the
            // smallest half extent: 0.02 gives a margin of 0.005. The box's outer size stays the
            // same.
            shape->setMargin(std::min(0.04f, smallest * 0.25f));
            s.bt = std::move(shape);
            break;
        }
        case ShapeKind::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            s.offset = glm::vec3(0.0f);
            const auto& verts = mesh.vertices();
            const auto& idx = mesh.indices();
            // A hull needs only vertices, while a triangle mesh also needs at least one full
            // triangle. Returning here leaves the Bullet shape null, and geometryValid keeps
            // SyncShape from placing it.
            if (verts.empty() || (!mesh.convex && !asHull && idx.size() < 3)) {
                s.geometryValid = false;
                return;
            }
            if (mesh.convex || asHull) {
                std::vector<float> coords;
                coords.reserve(verts.size() * 3);
                for (const glm::vec3& v : verts) {
                    const glm::vec3 p = v * scale;
                    coords.insert(coords.end(), {p.x, p.y, p.z});
                }
                btConvexHullComputer hull;
                hull.compute(coords.data(), 3 * static_cast<int>(sizeof(float)),
                             static_cast<int>(verts.size()), 0.0f, 0.0f);
                // The smallest solid, a tetrahedron, has 4 vertices and 4 faces, so anything below
                // that encloses no volume.
                if (hull.vertices.size() < 4 || hull.faces.size() < 4) {
                    LogError("MeshCollider: the convex hull of the vertices is flat; ignored");
                    s.geometryValid = false;
                    return;
                }
                glm::vec3 centroid(0.0f);
                auto shape = std::make_unique<FacedHullShape>();
                for (int i = 0; i < hull.vertices.size(); ++i) {
                    centroid += ToGlm(hull.vertices[i]);
                    // Passing false puts off the bounds, which are then computed once after the
                    // last point instead of after each one.
                    shape->addPoint(hull.vertices[i], false);
                }
                shape->recalcLocalAabb();
                shape->setMargin(0.01f);
                centroid /= static_cast<float>(hull.vertices.size());
                for (int f = 0; f < hull.faces.size(); ++f) {
                    const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
                    const glm::vec3 a = ToGlm(hull.vertices[first->getSourceVertex()]);
                    const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
                    glm::vec3 normal(0.0f);
                    // Walks the face's edge loop as a fan around its first vertex: corners a, b,
                    // c, d give the triangles (a, b, c) and (a, c, d), and the walk stops at the
                    // edge that leads back to a.
                    while (e->getTargetVertex() != first->getSourceVertex()) {
                        const glm::vec3 b = ToGlm(hull.vertices[e->getSourceVertex()]);
                        const glm::vec3 cc = ToGlm(hull.vertices[e->getTargetVertex()]);
                        s.triangles.insert(s.triangles.end(), {a, b, cc});
                        // Cross products grow with area, so the summed normal leans on the large
                        // triangles and slivers hardly disturb it.
                        normal += glm::cross(b - a, cc - a);
                        e = e->getNextEdgeOfFace();
                    }
                    // A face with almost no area has no usable normal and gets no plane, though
                    // its triangles are already stored. Planes and hull faces therefore need not
                    // match in number.
                    if (glm::length2(normal) < 1e-20f) continue;
                    normal = glm::normalize(normal);
                    // The mean of the vertices lies inside the hull, so a normal pointing towards
                    // it is turned round. Planes thus face outwards whatever the winding.
                    if (glm::dot(normal, a - centroid) < 0.0f) normal = -normal;
                    // Stored as normal and distance: points on the face have dot(normal, p) equal
                    // to w, and points inside have less. A face at x = 2 facing +x becomes (1, 0,
                    // 0, 2).
                    s.planes.emplace_back(normal, glm::dot(normal, a));
                    shape->faces.push_back(s.planes.back());
                }
                s.isHull = true;
                s.bt = std::move(shape);
            } else {
                s.meshData = std::make_unique<btTriangleMesh>(true, false);
                // Leftover indices that do not fill a triangle are dropped: 7 indices give two
                // triangles.
                for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                    s.meshData->addTriangle(ToBt(verts[idx[i]] * scale),
                                            ToBt(verts[idx[i + 1]] * scale),
                                            ToBt(verts[idx[i + 2]] * scale), false);
                }
                // This shape is concave and Bullet cannot give it inertia for a moving body, which
                // is why SyncShape asks for a hull on a non-kinematic one.
                s.bt = std::make_unique<btBvhTriangleMeshShape>(s.meshData.get(), true);
            }
            break;
        }
    }
}

// ---- Placement in Bullet ----

void PhysicsWorld::Impl::AddToWorld(ObjectSlot& o, int group, int mask) {
    // Picks out objects of the kinematic group that do not meet their own group. The object's
    // shape list must be filled before this call, since the layers are read from it.
    if ((group & kGroupKinematic) != 0 && (mask & kGroupKinematic) == 0) NoteApartLayers(o);
    if (o.kind == Placement::Body) {
        world.addRigidBody(static_cast<btRigidBody*>(o.object.get()), group, mask);
    } else {
        world.addCollisionObject(o.object.get(), group, mask);
    }
    o.inWorld = true;
}

void PhysicsWorld::Impl::NoteApartLayers(const ObjectSlot& o) {
    for (int si : o.shapes) apartLayers |= 1u << shapes[static_cast<size_t>(si)].layer;
}
/// Counted afresh at the full sync after a change of structure, when layers may have changed;
/// in between, a body entering the apart tree adds its own (so it may hold more, never less).
void PhysicsWorld::Impl::RecountApartLayers() {
    apartLayers = 0;
    for (const BodySlot& b : bodies) {
        if (!b.live || !b.kinematic || b.object < 0) continue;
        const ObjectSlot& o = objects[static_cast<size_t>(b.object)];
        if (o.inWorld) NoteApartLayers(o);
    }
}

void PhysicsWorld::Impl::RemoveFromWorld(ObjectSlot& o) {
    if (!o.inWorld) return;
    world.removeCollisionObject(o.object.get());  // removeRigidBody's work for bodies too
    o.inWorld = false;
}

// Takes the shapes off a body but keeps its Bullet object, and with it the velocities. The shapes
// keep their placement and placedOwner, so RebuildBody can gather them again.
void PhysicsWorld::Impl::DetachBodyShapes(int bi) {
    BodySlot& b = bodies[static_cast<size_t>(bi)];
    b.rebuild = true;
    if (b.object < 0) return;
    ObjectSlot& o = objects[static_cast<size_t>(b.object)];
    RemoveFromWorld(o);
    // The object must point at the placeholder before the compound is freed, or it would hold a
    // dangling shape.
    o.object->setCollisionShape(&placeholder);
    o.compound.reset();
    for (int si : o.shapes) {
        ShapeSlot& s = shapes[static_cast<size_t>(si)];
        if (s.object == b.object) s.object = -1;
    }
    o.shapes.clear();
}

// Gives a shape a collision object of its own. The geometry must be built and any earlier object
// freed, which Place and SyncShape see to.
void PhysicsWorld::Impl::PlaceStandalone(int si) {
    ShapeSlot& s = shapes[static_cast<size_t>(si)];
    const int oi = NewObject(s.placement);
    ObjectSlot& o = objects[static_cast<size_t>(oi)];
    o.object = std::make_unique<btCollisionObject>();
    btCollisionObject* obj = o.object.get();
    obj->setCollisionShape(s.bt.get());
    obj->setUserIndex(oi);
    obj->setFriction(s.friction);
    obj->setRestitution(s.bounciness);
    const bool trigger = s.placement == Placement::Trigger;
    // A trigger reports overlaps but pushes nothing back.
    obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                           (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    // Triggers stay awake so resting bodies still find them; scenery sleeps, so the step never
    // recomputes its bounds (it is moved by hand).
    obj->forceActivationState(trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // The object sits at the shape's centre, not at the node. The offset is already scaled, so
    // only the rotation is applied to it.
    obj->setWorldTransform(MakeTransform(s.pose.pos + s.pose.rot * s.offset, s.pose.rot));
    o.shapes.push_back(si);
    s.object = oi;
    s.local = btTransform::getIdentity();
    AddToWorld(o, trigger ? kGroupTrigger : kGroupStatic, trigger ? kMaskTrigger : kMaskStatic);
    world.updateSingleAabb(obj);
}

// Undoes the old placement in full before starting the new one, so a shape is not held by two
// collision objects at once.
void PhysicsWorld::Impl::Place(int si, Placement desired) {
    ShapeSlot& s = shapes[static_cast<size_t>(si)];
    // A shape may stay in Body placement and still change bodies, so the owner is compared as
    // well.
    if (desired == s.placement && (desired != Placement::Body || s.placedOwner == s.owner)) return;
    switch (s.placement) {
        case Placement::Body:
            if (s.placedOwner >= 0 && bodies[static_cast<size_t>(s.placedOwner)].live) {
                DetachBodyShapes(s.placedOwner);
            }
            break;
        case Placement::Static:
        case Placement::Trigger:
            if (s.object >= 0) FreeObject(s.object);
            s.object = -1;
            break;
        case Placement::None:
            break;
    }
    s.placement = desired;
    // Kept apart from owner, which can change before the next Place call; the old body must still
    // be found to be detached.
    s.placedOwner = desired == Placement::Body ? s.owner : -1;
    if (desired == Placement::Body) {
        // Only marks the body for rebuilding. SyncBody runs after the shapes, so several shapes
        // changing in one sync cost one rebuild.
        DetachBodyShapes(s.owner);
    } else if (desired != Placement::None) {
        PlaceStandalone(si);
    }
}

// Brings a body's Bullet object in line with its component and its placed shapes. SyncBody calls
// it once the component is known to exist, after the shapes have their poses and geometry.
void PhysicsWorld::Impl::RebuildBody(int bi) {
    BodySlot& b = bodies[static_cast<size_t>(bi)];
    RigidBody* rb = b.ref.get();
    if (b.object < 0) {
        b.object = NewObject(Placement::Body);
        ObjectSlot& o = objects[static_cast<size_t>(b.object)];
        o.body = bi;
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &placeholder);
        o.object = std::make_unique<btRigidBody>(info);
        o.object->setUserIndex(b.object);
    }
    ObjectSlot& o = objects[static_cast<size_t>(b.object)];
    auto* body = static_cast<btRigidBody*>(o.object.get());
    RemoveFromWorld(o);
    for (int si : o.shapes) shapes[static_cast<size_t>(si)].object = -1;
    o.shapes.clear();
    o.compound.reset();

    // Settings.
    b.mass = std::max(rb->mass, 1e-4f);
    // SyncBody compares these copies with the component's fields to decide whether to rebuild
    // again.
    b.kinematic = rb->isKinematic;
    b.gravity = rb->useGravity;
    b.freezeRotation = rb->freezeRotation;
    b.ccd = rb->continuousCollision;
    b.drag = rb->drag;
    b.angularDrag = rb->angularDrag;

    // Shapes: one on the body's own node collides as itself, anything else as a compound.
    for (int si : b.owned) {
        const ShapeSlot& s = shapes[static_cast<size_t>(si)];
        if (s.placement == Placement::Body && s.placedOwner == bi && s.geometryValid) {
            o.shapes.push_back(si);
        }
    }
    // The first shape decides friction, bounciness and the sweep radius below, so the order must
    // not depend on how the owned list happens to be arranged.
    std::sort(o.shapes.begin(), o.shapes.end(), [this](int x, int y) {
        return shapes[static_cast<size_t>(x)].serial < shapes[static_cast<size_t>(y)].serial;
    });
    b.offset = glm::vec3(0.0f);
    btCollisionShape* shape = &placeholder;
    float friction = 0.5f;
    float bounciness = 0.0f;
    float innerRadius = 0.0f;
    if (o.shapes.size() == 1 && shapes[static_cast<size_t>(o.shapes[0])].node == b.node) {
        ShapeSlot& s = shapes[static_cast<size_t>(o.shapes[0])];
        // Without a compound the body's origin is the shape's centre, so the offset is kept here
        // and WriteBack subtracts it to find the node's position.
        b.offset = s.offset;
        s.local = btTransform::getIdentity();
        shape = s.bt.get();
    } else if (!o.shapes.empty()) {
        o.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(o.shapes.size()));
        const btTransform bodyInverse = MakeTransform(b.nodePose.pos, b.nodePose.rot).inverse();
        for (int si : o.shapes) {
            ShapeSlot& s = shapes[static_cast<size_t>(si)];
            const btTransform frame = MakeTransform(s.pose.pos + s.pose.rot * s.offset, s.pose.rot);
            // On the body's own node the offset is already the local position, free of rounding
            // from the inverse. Otherwise the world frame is taken relative to the body: a body at
            // x = 10 and a shape at x = 12, both unrotated, give a local x of 2.
            s.local = s.node == b.node ? btTransform(btQuaternion::getIdentity(), ToBt(s.offset))
                                       : bodyInverse * frame;
            o.compound->addChildShape(s.local, s.bt.get());
        }
        shape = o.compound.get();
    }
    for (int si : o.shapes) shapes[static_cast<size_t>(si)].object = b.object;
    if (!o.shapes.empty()) {
        const ShapeSlot& first = shapes[static_cast<size_t>(o.shapes[0])];
        friction = first.friction;
        bounciness = first.bounciness;
        // Size of a sphere that fits inside the shape: half extents (1, 2, 0.5) give 0.5.
        innerRadius =
            first.kind == ShapeKind::Box
                ? std::min({first.halfExtents.x, first.halfExtents.y, first.halfExtents.z})
                : first.radius;
        // A hull may fill its bounds poorly, so half the smallest half extent is used: 0.4 gives
        // 0.2.
        if (first.kind == ShapeKind::Mesh) {
            btVector3 lo, hi;
            first.bt->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 half = (hi - lo) * 0.5f;
            innerRadius = 0.5f * std::min({half.x(), half.y(), half.z()});
        }
    }
    body->setCollisionShape(shape);
    body->setFriction(friction);
    body->setRestitution(bounciness);

    int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.kinematic) {
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        // The step refreshes the bounds of awake objects only, and SyncBody relies on that when it
        // moves a kinematic body before a step.
        body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body->setCollisionFlags(flags);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        // Zero inertia means infinite resistance to turning in Bullet, which is what a frozen
        // rotation needs. A body without shapes takes the placeholder's inertia: mass 2 and radius
        // 0.5 give 0.2.
        if (!b.freezeRotation) shape->calculateLocalInertia(b.mass, inertia);
        body->setMassProps(b.mass, inertia);
        // A plain setActivationState would not replace the DISABLE_DEACTIVATION left from a time
        // as a kinematic body.
        body->forceActivationState(ACTIVE_TAG);
        body->setDeactivationTime(0.0f);
    }
    body->setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
    body->setDamping(std::clamp(b.drag, 0.0f, 1.0f), std::clamp(b.angularDrag, 0.0f, 1.0f));
    // The flag must be set before the body is added, because addRigidBody gives world gravity to
    // bodies without it. The mass comes first too, since setGravity turns the acceleration into a
    // force.
    if (b.gravity) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(world.getGravity());
    } else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    // A compound is not convex, so only a body with a single convex shape on its own node is
    // swept. With an inner radius of 0.5, a step longer than 0.5 is swept with a sphere of 0.45.
    const bool ccd = b.ccd && !b.kinematic && shape->isConvex() && innerRadius > 0.0f;
    body->setCcdMotionThreshold(ccd ? innerRadius : 0.0f);
    body->setCcdSweptSphereRadius(ccd ? innerRadius * 0.9f : 0.0f);
    body->updateInertiaTensor();

    const btTransform t = MakeTransform(b.nodePose.pos + b.nodePose.rot * b.offset, b.nodePose.rot);
    body->setWorldTransform(t);
    body->setInterpolationWorldTransform(t);
    // Recording the pose as applied keeps SyncBody from taking the rebuild for a teleport.
    b.appliedPosition = b.nodePose.pos;
    b.appliedRotation = b.nodePose.rot;
    // A body without shapes is still simulated, but group and mask 0 keep its placeholder from
    // touching anything.
    const int group = o.shapes.empty() ? 0 : (b.kinematic ? kGroupKinematic : kGroupDynamic);
    const int mask = o.shapes.empty() ? 0 : (b.kinematic ? kMaskKinematic : kMaskDynamic);
    AddToWorld(o, group, mask);
    world.updateSingleAabb(body);
    b.rebuild = false;
}

}  // namespace hk
