// The physics world's sync: Bullet brought up to the nodes before a step or a query, and the
// nodes up to Bullet after a step, as the freshness rule at the top of physics_world_sync.h says.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "platform/core/node.h"
#include "platform/physics/physics_world_impl.h"

namespace hk {

namespace physics_world {

namespace {

/// Whether two values hold the same bits: a pose counts as moved on any change, even from 0 to
/// -0. Compared a word at a time, which stays inline however the compiler joins the tests.
template <class T>
bool SameBits(const T& a, const T& b) {
    static_assert(sizeof(T) % sizeof(uint32_t) == 0);
    uint32_t x[sizeof(T) / sizeof(uint32_t)];
    uint32_t y[sizeof(T) / sizeof(uint32_t)];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    for (size_t i = 0; i < std::size(x); ++i) {
        if (x[i] != y[i]) return false;
    }
    return true;
}

}  // namespace

// ---- Node poses ----

// Kept out of line so every caller rounds the same way (teleport detection compares exactly).
[[gnu::noinline]] Pose Combine(const Pose& parent, const Node& n) {
    Pose out;
    out.pos = parent.pos + parent.rot * (parent.scale * n.localPosition());
    out.rot = parent.rot * n.localRotation();
    out.scale = parent.scale * n.localScale();
    out.active = parent.active && n.activeSelf();
    return out;
}

inline Pose SyncState::NodePose(const Node& n) {
    const SlotId id = n.handle().id();
    if (id.index < nodeCache.size()) {
        const NodeCacheEntry& e = nodeCache[id.index];
        if (e.stamp == poseStamp && e.generation == id.generation) return e.pose;
    }
    const Node* parent = n.parent().get();
    const Pose pose = Combine(parent ? NodePose(*parent) : Pose{}, n);
    if (id.index >= nodeCache.size()) nodeCache.resize(id.index + 64);
    nodeCache[id.index] = {id.generation, poseStamp, pose};
    return pose;
}
inline Pose SyncState::FreshPose(const Node& n) {
    const Node* parent = n.parent().get();
    const Pose pose = Combine(parent ? NodePose(*parent) : Pose{}, n);
    const SlotId id = n.handle().id();
    if (id.index < nodeCache.size()) nodeCache[id.index] = {id.generation, poseStamp, pose};
    return pose;
}

}  // namespace physics_world

// ---- Before a step or a query ----

inline bool PhysicsWorld::Impl::QuickSync(ShapeSlot& s, const Collider& c, bool forStep) {
    // The common case, checked first: a shape on its body's own node, in the body, fields as
    // they were (a sphere's radius may have changed).
    if (s.ownerDirty || s.owner < 0 || !s.chain.empty() || s.placement != Placement::Body ||
        s.placedOwner != s.owner || !s.built) {
        return false;
    }
    const BodySlot& owner = bodies[static_cast<size_t>(s.owner)];
    if (!owner.active || !c.enabled || c.isTrigger || c.friction != s.friction ||
        c.bounciness != s.bounciness || owner.layer != s.layer ||
        c.geometryVersion_ != s.key.version || owner.nodePose.scale != s.key.scale) {
        return false;
    }
    switch (s.kind) {
        case ShapeKind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            if (sphere.center != s.key.center) return false;
            if (sphere.radius != s.key.size.x) SetSphereRadius(s, sphere.radius, forStep);
            return true;
        }
        case ShapeKind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            return capsule.radius == s.key.size.x && capsule.height == s.key.size.y &&
                   static_cast<float>(capsule.direction) == s.key.size.z &&
                   capsule.center == s.key.center;
        }
        case ShapeKind::Box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            return box.size == s.key.size && box.center == s.key.center;
        }
        case ShapeKind::Mesh:
            return false;
    }
    return false;
}

inline void PhysicsWorld::Impl::SetSphereRadius(ShapeSlot& s, float radius, bool forStep) {
    // A sphere that only grows or shrinks keeps its Bullet shape (creatures that grow do it every
    // frame); its object's bounds follow.
    s.key.size.x = radius;
    s.radius = std::max(std::abs(radius) * MaxAbs(s.key.scale), kMinSize);
    static_cast<btSphereShape*>(s.bt.get())->setUnscaledRadius(s.radius);
    if (s.object < 0) return;
    ObjectSlot& o = objects[static_cast<size_t>(s.object)];
    if (o.compound) o.compound->recalculateLocalAabb();
    // Before a step Bullet refreshes the bounds of everything awake itself.
    if (o.inWorld && !(forStep && o.object->isActive())) world.updateSingleAabb(o.object.get());
}

inline bool PhysicsWorld::Impl::SceneryUnchanged(const ShapeSlot& s, const Collider& c,
                                                 const NodeHandle& node) const {
    // Scenery rarely moves or changes, and a crowd may stand on hundreds of pieces of it: when
    // its fields, its node's activity, layer, ancestors and world pose are all as they were, a
    // sync would change nothing.
    if (!s.sceneryKnown || s.ownerDirty || s.owner >= 0) return false;
    if (c.enabled != s.enabled || c.isTrigger != s.trigger || c.friction != s.friction ||
        c.bounciness != s.bounciness || c.geometryVersion_ != s.key.version) {
        return false;
    }
    switch (s.kind) {
        case ShapeKind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            if (sphere.radius != s.key.size.x || sphere.center != s.key.center) return false;
            break;
        }
        case ShapeKind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            if (capsule.radius != s.key.size.x || capsule.height != s.key.size.y ||
                static_cast<float>(capsule.direction) != s.key.size.z ||
                capsule.center != s.key.center) {
                return false;
            }
            break;
        }
        case ShapeKind::Box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            if (box.size != s.key.size || box.center != s.key.center) return false;
            break;
        }
        case ShapeKind::Mesh:
            if (static_cast<const MeshCollider&>(c).convex != s.key.convex) return false;
            break;
    }
    // Nothing holding scenery was written, reparented, switched or relayered since all of it
    // was last looked at: its place is as it was.
    if (!sceneryMoved) return true;
    const Node* found = node.get();
    if (!found) return false;
    const Node& n = *found;
    if (n.layer() != s.layer || n.activeInHierarchy() != s.pose.active || ChainChanged(s)) {
        return false;
    }
    const Node::WorldPose& w = n.worldPose();
    return SameBits(w.position, s.seen.position) && SameBits(w.rotation, s.seen.rotation) &&
           SameBits(w.scale, s.seen.scale);
}

void PhysicsWorld::Impl::SyncShape(int si, bool forStep) {
    ShapeSlot& s = shapes[static_cast<size_t>(si)];
    Collider* c = s.ref.get();
    if (!c || QuickSync(s, *c, forStep) || SceneryUnchanged(s, *c, s.node)) return;
    Node* n = s.node.get();
    if (!n) return;
    if (s.ownerDirty || ChainChanged(s)) RecomputeOwner(si);

    const BodySlot* owner = s.owner >= 0 ? &bodies[static_cast<size_t>(s.owner)] : nullptr;
    s.pose = owner && owner->node == s.node ? owner->nodePose : NodePose(*n);
    s.layer = n->layer();

    // Geometry.
    const bool asHull = s.kind == ShapeKind::Mesh && owner && owner->ref &&
                        !owner->ref->isKinematic && !static_cast<const MeshCollider*>(c)->convex;
    GeometryKey key;
    key.scale = s.pose.scale;
    key.version = c->geometryVersion_;
    key.asHull = asHull;
    switch (s.kind) {
        case ShapeKind::Sphere: {
            const auto* sphere = static_cast<const SphereCollider*>(c);
            key.center = sphere->center;
            key.size = glm::vec3(sphere->radius, 0.0f, 0.0f);
            break;
        }
        case ShapeKind::Capsule: {
            const auto* capsule = static_cast<const CapsuleCollider*>(c);
            key.center = capsule->center;
            key.size =
                glm::vec3(capsule->radius, capsule->height, static_cast<float>(capsule->direction));
            break;
        }
        case ShapeKind::Box: {
            const auto* box = static_cast<const BoxCollider*>(c);
            key.center = box->center;
            key.size = box->size;
            break;
        }
        case ShapeKind::Mesh:
            key.convex = static_cast<const MeshCollider*>(c)->convex;
            break;
    }
    if (!(key == s.key) || !s.built) {
        s.built = true;
        const bool radiusOnly = s.bt && s.kind == ShapeKind::Sphere && key.center == s.key.center &&
                                key.scale == s.key.scale;
        if (radiusOnly) {
            SetSphereRadius(s, key.size.x, forStep);
        } else {
            if (s.placement == Placement::Body && s.placedOwner >= 0) {
                DetachBodyShapes(s.placedOwner);
            } else if (s.placement != Placement::None) {
                Place(si, Placement::None);
            }
            BuildGeometry(s, *c, key.scale, asHull);
        }
        s.key = key;
    }

    // Where it belongs.
    const bool wanted = s.pose.active && c->enabled && s.geometryValid && (!owner || owner->active);
    const bool materialChanged = c->friction != s.friction || c->bounciness != s.bounciness;
    s.friction = c->friction;
    s.bounciness = c->bounciness;
    if (c->isTrigger != s.trigger) {
        s.trigger = c->isTrigger;
        Place(si, Placement::None);
    }
    Placement desired = Placement::None;
    if (wanted)
        desired = s.trigger ? Placement::Trigger : owner ? Placement::Body : Placement::Static;
    Place(si, desired);
    s.enabled = c->enabled;
    s.sceneryKnown = !owner;
    if (s.sceneryKnown) s.seen = n->worldPose();

    if ((s.placement == Placement::Static || s.placement == Placement::Trigger) && s.object >= 0) {
        ObjectSlot& o = objects[static_cast<size_t>(s.object)];
        btCollisionObject* obj = o.object.get();
        if (materialChanged) {
            obj->setFriction(s.friction);
            obj->setRestitution(s.bounciness);
        }
        const btTransform t = MakeTransform(s.pose.pos + s.pose.rot * s.offset, s.pose.rot);
        if (!(t == obj->getWorldTransform())) {
            obj->setWorldTransform(t);
            world.updateSingleAabb(obj);
        }
    } else if (s.placement == Placement::Body && owner && s.object >= 0) {
        ObjectSlot& o = objects[static_cast<size_t>(s.object)];
        if (materialChanged) bodies[static_cast<size_t>(s.owner)].rebuild = true;
        if (o.compound && !(owner->node == s.node)) {
            // A shape on a descendant follows that node relative to the body.
            const btTransform bodyInverse =
                MakeTransform(owner->nodePose.pos, owner->nodePose.rot).inverse();
            const btTransform local =
                bodyInverse * MakeTransform(s.pose.pos + s.pose.rot * s.offset, s.pose.rot);
            if (!(local == s.local)) {
                s.local = local;
                const auto& list = o.shapes;
                const auto it = std::find(list.begin(), list.end(), si);
                o.compound->updateChildTransform(static_cast<int>(it - list.begin()), local, true);
                if (o.inWorld && !(forStep && o.object->isActive())) {
                    world.updateSingleAabb(o.object.get());
                }
            }
        }
    }
}

inline void PhysicsWorld::Impl::SyncBody(int bi, bool forStep) {
    BodySlot& b = bodies[static_cast<size_t>(bi)];
    RigidBody* rb = b.ref.get();
    if (!rb) return;
    if (b.rebuild || b.object < 0 || !objects[static_cast<size_t>(b.object)].inWorld) {
        RebuildBody(bi);
    } else if (rb->mass != b.mass || rb->isKinematic != b.kinematic ||
               rb->useGravity != b.gravity || rb->freezeRotation != b.freezeRotation ||
               rb->continuousCollision != b.ccd || rb->drag != b.drag ||
               rb->angularDrag != b.angularDrag) {
        RebuildBody(bi);
    }
    ObjectSlot& o = objects[static_cast<size_t>(b.object)];
    auto* body = static_cast<btRigidBody*>(o.object.get());

    // Pose: a kinematic body follows its node; a dynamic one is teleported when the game moved it.
    if (!SameBits(b.nodePose.pos, b.appliedPosition) ||
        !SameBits(b.nodePose.rot, b.appliedRotation)) {
        const glm::vec3 origin = b.nodePose.pos + b.nodePose.rot * b.offset;
        // Only this world places a kinematic body, so one turned as when it was last placed has
        // the orientation that turn made (a crowd mostly walks on without turning).
        const bool turned = !SameBits(b.nodePose.rot, b.appliedRotation);
        const btTransform t = b.kinematic && !turned
                                  ? btTransform(body->getWorldTransform().getBasis(), ToBt(origin))
                                  : MakeTransform(origin, b.nodePose.rot);
        body->setWorldTransform(t);
        if (!b.kinematic) {
            body->setInterpolationWorldTransform(t);
            body->activate(true);
        }
        if (!forStep) world.updateSingleAabb(body);
        b.appliedPosition = b.nodePose.pos;
        b.appliedRotation = b.nodePose.rot;
    }
    if (forStep && b.kinematic) {
        b.stepPosition = b.nodePose.pos;
        b.stepRotation = b.nodePose.rot;
    }

    // Velocities and forces set by the game.
    if (rb->hasPendingVelocity_) {
        body->setLinearVelocity(ToBt(rb->pendingVelocity_));
        rb->hasPendingVelocity_ = false;
        body->activate(true);
    }
    if (rb->hasPendingAngularVelocity_) {
        body->setAngularVelocity(ToBt(rb->pendingAngularVelocity_));
        rb->hasPendingAngularVelocity_ = false;
        body->activate(true);
    }
    if (forStep && (rb->force_ != glm::vec3(0.0f) || rb->torque_ != glm::vec3(0.0f))) {
        if (!b.kinematic) {
            body->applyCentralForce(ToBt(rb->force_));
            body->applyTorque(ToBt(rb->torque_));
            body->activate(true);
        }
        rb->force_ = glm::vec3(0.0f);
        rb->torque_ = glm::vec3(0.0f);
    }
}

inline void PhysicsWorld::Impl::SyncBodyNode(int bi) {
    BodySlot& b = bodies[static_cast<size_t>(bi)];
    if (!b.live) return;
    Node* n = b.node.get();
    if (!n) return;
    b.nodePose = NodePose(*n);
    b.layer = n->layer();
    const bool wasActive = b.active;
    b.active = b.nodePose.active;
    if (!b.active && wasActive && b.object >= 0) {
        ObjectSlot& o = objects[static_cast<size_t>(b.object)];
        RemoveFromWorld(o);
        o.serial = nextObjectSerial++;  // back in later as a new touch partner
        b.rebuild = true;
    }
}

void PhysicsWorld::Impl::MarkScenery() {
    // Once a full sync has settled every shape's owner.
    ++sceneryEpoch;
    sceneryHierarchy = scene->hierarchyVersion();
    sceneryMarksStale = false;
    for (const ShapeSlot& s : shapes) {
        if (!s.live || s.owner >= 0 || s.ownerDirty) continue;
        for (const Node* n = s.node.get(); n; n = n->parent().get()) {
            const SlotId id = n->handle().id();
            if (id.index >= sceneryMarks.size()) sceneryMarks.resize(id.index + 64);
            SceneryMark& m = sceneryMarks[id.index];
            if (m.epoch == sceneryEpoch && m.generation == id.generation) break;  // and above it
            m = {id.generation, sceneryEpoch};
        }
    }
}

void PhysicsWorld::Impl::NoteSceneryMoves() {
    // Called before the list of written nodes is dropped.
    if (structureDirty || sceneryHierarchy != scene->hierarchyVersion()) {
        sceneryMarksStale = true;
        sceneryMoved = true;
    }
    if (sceneryMoved) return;
    for (SlotId id : scene->poseChanges()) {
        if (id.index < sceneryMarks.size() && sceneryMarks[id.index].epoch == sceneryEpoch &&
            sceneryMarks[id.index].generation == id.generation) {
            sceneryMoved = true;
            return;
        }
    }
}

void PhysicsWorld::Impl::NoteLayers() {
    bodyLayers.assign(bodies.size(), 0);
    for (size_t bi = 0; bi < bodies.size(); ++bi) {
        if (bodies[bi].live) bodyLayers[bi] = 1u << bodies[bi].layer;
    }
    for (const ShapeSlot& s : shapes) {
        if (s.live && s.owner >= 0) bodyLayers[static_cast<size_t>(s.owner)] |= 1u << s.layer;
    }
    for (LayerReach& r : byLayer) {
        r.bodies.clear();
        r.shapes.clear();
    }
    auto each = [&](uint32_t layers, auto&& add) {
        for (; layers != 0; layers &= layers - 1) add(byLayer[std::countr_zero(layers)]);
    };
    for (size_t bi = 0; bi < bodies.size(); ++bi) {
        each(bodyLayers[bi], [&](LayerReach& r) { r.bodies.push_back(static_cast<int>(bi)); });
    }
    for (size_t si = 0; si < shapes.size(); ++si) {
        const ShapeSlot& s = shapes[si];
        if (!s.live) continue;
        const uint32_t layers =
            (1u << s.layer) | (s.owner >= 0 ? bodyLayers[static_cast<size_t>(s.owner)] : 0u);
        each(layers, [&](LayerReach& r) { r.shapes.push_back(static_cast<int>(si)); });
    }
}

void PhysicsWorld::Impl::SyncAll(bool forStep) {
    // Layers and owners change only with registration, reparenting, switching or relayering.
    const bool restructured = structureDirty || syncedHierarchy != scene->hierarchyVersion();
    ++poseStamp;
    NoteSceneryMoves();
    scene->ClearPoseChanges();
    syncedHierarchy = scene->hierarchyVersion();
    // Bodies' node poses and activity first: shapes on a body's node reuse them.
    for (size_t bi = 0; bi < bodies.size(); ++bi) SyncBodyNode(static_cast<int>(bi));
    for (size_t si = 0; si < shapes.size(); ++si) {
        if (shapes[si].live) SyncShape(static_cast<int>(si), forStep);
    }
    for (size_t bi = 0; bi < bodies.size(); ++bi) {
        if (bodies[bi].live && bodies[bi].active) SyncBody(static_cast<int>(bi), forStep);
    }
    if (restructured) {
        RecountApartLayers();
        NoteLayers();
    }
    structureDirty = false;
    syncedPhase = phaseStamp;
    syncedLayers = kAllLayers;
    if (sceneryMarksStale) MarkScenery();
    sceneryMoved = false;  // every piece of scenery was looked at
}

void PhysicsWorld::Impl::SyncLayers(uint32_t layerMask) {
    // A full sync's work for what a query of these layers can see: the shapes on them, and every
    // body with a shape on them (with all of its shapes, since a body is rebuilt from them all).
    // Only called while nothing was registered, reparented, switched or put on another layer
    // since the last full sync, so layers and owners are as that sync left them.
    ++poseStamp;
    const std::vector<int>* reached[2] = {&reachBodies, &reachShapes};
    if (std::has_single_bit(layerMask)) {
        const LayerReach& r = byLayer[std::countr_zero(layerMask)];
        reached[0] = &r.bodies;
        reached[1] = &r.shapes;
    } else {
        // Several layers: what any of them reaches, each once, in table order.
        reachBodies.clear();
        reachShapes.clear();
        for (uint32_t m = layerMask; m != 0; m &= m - 1) {
            const LayerReach& r = byLayer[std::countr_zero(m)];
            reachBodies.insert(reachBodies.end(), r.bodies.begin(), r.bodies.end());
            reachShapes.insert(reachShapes.end(), r.shapes.begin(), r.shapes.end());
        }
        for (std::vector<int>* v : {&reachBodies, &reachShapes}) {
            std::sort(v->begin(), v->end());
            v->erase(std::unique(v->begin(), v->end()), v->end());
        }
    }
    for (int bi : *reached[0]) SyncBodyNode(bi);
    for (int si : *reached[1]) SyncShape(si, false);
    for (int bi : *reached[0]) {
        if (bodies[static_cast<size_t>(bi)].active) SyncBody(bi, false);
    }
}

void PhysicsWorld::Impl::SyncMoved() {
    // The same work as a full sync, for the shapes and bodies on the moved nodes and below them,
    // in table order as a full sync would do it. Poses are computed afresh from the nodes (the
    // cache stamp moves on), so they round exactly as a full sync's would.
    ++poseStamp;
    movedBodies.clear();
    movedShapes.clear();
    for (SlotId id : scene->poseChanges()) {
        const Node* top = scene->ResolveNode(id);
        if (!top) continue;
        walk.assign(1, top);
        while (!walk.empty()) {
            const Node* n = walk.back();
            walk.pop_back();
            if (const NodeEntry* e = EntryOf(n->handle().id())) {
                if (e->body >= 0) movedBodies.push_back(e->body);
                for (int si = e->firstShape; si >= 0;
                     si = shapes[static_cast<size_t>(si)].nextOnNode) {
                    movedShapes.push_back(si);
                    // A shape below its body may need the body rebuilt or re-placed.
                    if (const int owner = shapes[static_cast<size_t>(si)].owner; owner >= 0)
                        movedBodies.push_back(owner);
                }
            }
            for (SlotId child : n->childIds()) {
                if (const Node* c = scene->ResolveNode(child)) walk.push_back(c);
            }
        }
    }
    NoteSceneryMoves();
    scene->ClearPoseChanges();
    auto sortUnique = [](std::vector<int>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    sortUnique(movedBodies);
    sortUnique(movedShapes);
    for (int bi : movedBodies) SyncBodyNode(bi);
    for (int si : movedShapes) {
        if (shapes[static_cast<size_t>(si)].live) SyncShape(si, false);
    }
    for (int bi : movedBodies) {
        const BodySlot& b = bodies[static_cast<size_t>(bi)];
        if (b.live && b.active) SyncBody(bi, false);
    }
}

void PhysicsWorld::Impl::SyncForQuery(uint32_t layerMask) {
    if (trusted && (layerMask & ~syncedLayers) == 0) return;
    // After anything was registered, reparented, switched on or off or put on another layer,
    // everything is brought up to date. Otherwise the first query of a frame phase on some layers
    // brings those up to date (fields and poses may have changed anywhere; what it cannot see can
    // wait for a query that can, or for the step), and in between only what moved.
    if (structureDirty || syncedHierarchy != scene->hierarchyVersion()) {
        SyncAll(false);
        return;
    }
    if (syncedPhase != phaseStamp) {
        syncedPhase = phaseStamp;
        syncedLayers = 0;
        NoteSceneryMoves();
        scene->ClearPoseChanges();  // all of it is brought up below, layer by layer
    }
    if (!scene->poseChanges().empty()) SyncMoved();
    if (const uint32_t missing = layerMask & ~syncedLayers; missing != 0) {
        SyncLayers(missing);
        syncedLayers |= missing;
    }
}

// ---- After a step ----

void PhysicsWorld::Impl::WriteBack() {
    ++poseStamp;
    for (size_t bi = 0; bi < bodies.size(); ++bi) {
        BodySlot& b = bodies[bi];
        // Kinematic bodies follow their nodes: nothing to write back (and their objects unread).
        if (!b.live || !b.active || b.object < 0 || b.kinematic) continue;
        const ObjectSlot& o = objects[static_cast<size_t>(b.object)];
        if (!o.inWorld) continue;
        const auto* body = static_cast<const btRigidBody*>(o.object.get());
        Node* n = b.node.get();
        if (!n) continue;
        const btTransform& t = body->getWorldTransform();
        const glm::quat rot = ToGlm(t.getRotation());
        const glm::vec3 pos = ToGlm(t.getOrigin()) - rot * b.offset;
        b.stepPosition = pos;
        b.stepRotation = rot;
        if (!body->isActive()) continue;  // asleep: nothing moved
        n->SetPositionAndRotation(pos, rot);
        b.nodePose = FreshPose(*n);
        // The node's pose reads back with its own rounding; the body keeps the simulated one.
        const btTransform back =
            MakeTransform(b.nodePose.pos + b.nodePose.rot * b.offset, b.nodePose.rot);
        const_cast<btRigidBody*>(body)->setWorldTransform(back);
        b.appliedPosition = b.nodePose.pos;
        b.appliedRotation = b.nodePose.rot;
    }
}

}  // namespace hk
