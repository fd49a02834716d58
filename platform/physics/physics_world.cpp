// The physics world on Bullet. Everything that touches Bullet lives in this file, but for the
// broadphase (split_broadphase.h).
//
// Each registered shape and body has a slot in a table with a free list, so indexes stay put
// while it lives. Bullet sees one collision object per body (its shapes as one shape or a
// compound), one per static shape and one per trigger shape. Before every step, and before the
// first query of each frame phase, the tables are brought up to the nodes: poses, fields,
// activity, ownership. Between those, a query brings up to date only the shapes and bodies on the
// nodes the scene lists as moved (and below them). After a step, dynamic bodies write their pose
// back and new touching pairs are reported.

#include <btBulletDynamicsCommon.h>

#include <LinearMath/btConvexHullComputer.h>
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <glm/gtx/norm.hpp>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/physics/hull_faces.h"
#include "platform/physics/kinematic_state.h"
#include "platform/physics/particle_emitter.h"
#include "platform/physics/physics.h"
#include "platform/physics/shape_math.h"
#include "platform/physics/split_broadphase.h"

namespace hk {

namespace {

// ---- Constants and conversions ----

constexpr float kFarDistance = 1e5f;  // an "unlimited" ray ends here
constexpr float kTouchSlop = 0.005f;  // a contact point this far apart still counts as touching
constexpr float kMinSize = 1e-4f;     // shapes never shrink below this (Bullet needs volume)

// Collision groups: who may touch whom in the broadphase.
constexpr int kGroupDynamic = 1 << 6;
constexpr int kGroupKinematic = 1 << 7;
constexpr int kGroupStatic = 1 << 8;
constexpr int kGroupTrigger = 1 << 9;
constexpr int kMaskDynamic = kGroupDynamic | kGroupKinematic | kGroupStatic | kGroupTrigger;
constexpr int kMaskKinematic = kGroupDynamic | kGroupTrigger;
constexpr int kMaskStatic = kGroupDynamic;
constexpr int kMaskTrigger = kGroupDynamic | kGroupKinematic;

btVector3 ToBt(glm::vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
btQuaternion ToBt(glm::quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

btTransform MakeTransform(glm::vec3 pos, glm::quat rot) {
    return btTransform(ToBt(glm::normalize(rot)), ToBt(pos));
}

float MaxAbs(glm::vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

/// A node's world pose and activity, computed from its ancestors.
struct Pose {
    glm::vec3 pos{0.0f};
    glm::quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    bool active = true;
};

// Kept out of line so every caller rounds the same way (teleport detection compares exactly).
[[gnu::noinline]] Pose Combine(const Pose& parent, const Node& n) {
    Pose out;
    out.pos = parent.pos + parent.rot * (parent.scale * n.localPosition());
    out.rot = parent.rot * n.localRotation();
    out.scale = parent.scale * n.localScale();
    out.active = parent.active && n.activeSelf();
    return out;
}

enum class ShapeKind : uint8_t { Sphere, Capsule, Box, Mesh };

/// Where a shape currently is in Bullet.
enum class Placement : uint8_t { None, Body, Static, Trigger };

/// The shape fields that decide its geometry; a change rebuilds it.
struct GeometryKey {
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};  // box size; (radius, height, direction) for capsules; radius in x
    glm::vec3 scale{1.0f};
    uint32_t version = 0;
    bool convex = false;
    bool asHull = false;  // a triangle mesh forced to its hull (on a dynamic body)
    bool operator==(const GeometryKey&) const = default;
};

}  // namespace

// ---- Tables ----

namespace {

struct ShapeSlot {
    // What every sync reads comes first, packed: a crowd's shapes are all synced at every step.
    bool live = false;
    bool ownerDirty = true;
    bool built = false;
    bool trigger = false;
    bool enabled = true;
    bool geometryValid = false;
    // Scenery (no body above it) whose node's world pose at the last sync is in `seen`, so that
    // an unchanged shape is passed over cheaply.
    bool sceneryKnown = false;
    ShapeKind kind = ShapeKind::Sphere;
    Placement placement = Placement::None;  // where it is in Bullet
    // Ownership: the body on its node or the nearest ancestor with one.
    int owner = -1;
    int placedOwner = -1;
    int object = -1;  // the collision object holding it
    // Fields as last applied.
    int layer = 0;
    float friction = 0.5f;
    float bounciness = 0.0f;
    float radius = 0.0f;  // scaled
    Ref<Collider> ref;
    GeometryKey key;
    std::vector<SlotId> chain;  // ancestors from the parent up to the owner's node (or the root)
    std::unique_ptr<btCollisionShape> bt;

    NodeHandle node;
    int nextOnNode = -1;  // the next shape on the same node
    uint32_t serial = 0;  // registration order: the stable order of query results
    Node::WorldPose seen{};

    // Geometry, scaled, in the shape's frame (its node's frame moved to the scaled centre).
    glm::vec3 offset{0.0f};  // shape frame origin in the node's unscaled frame
    float halfSegment = 0.0f;
    int axis = 1;
    glm::vec3 halfExtents{0.0f};
    bool isHull = false;
    std::vector<glm::vec4> planes;     // hull faces
    std::vector<glm::vec3> triangles;  // hull or mesh triangles, three points each
    std::unique_ptr<btTriangleMesh> meshData;

    btTransform local = btTransform::getIdentity();  // shape frame in the object's frame
    Pose pose;                                       // its node's pose at the last sync
};

struct BodySlot {
    bool live = false;
    Ref<RigidBody> ref;
    NodeHandle node;
    int object = -1;
    bool rebuild = true;  // composition or settings changed: rebuild before the next use
    bool active = false;  // node active at the last sync

    // Settings as last applied.
    float mass = 1.0f;
    bool kinematic = false;
    bool gravity = true;
    bool freezeRotation = false;
    bool ccd = true;
    float drag = 0.0f;
    float angularDrag = 0.05f;

    glm::vec3 offset{0.0f};           // Bullet's body origin in the node's frame
    Pose nodePose;                    // the node's pose at the last sync (or write-back)
    glm::vec3 appliedPosition{0.0f};  // the node pose Bullet's body was last placed from
    glm::quat appliedRotation{0.0f, 0.0f, 0.0f, 0.0f};
    int layer = 0;                 // its node's layer at the last sync
    glm::vec3 stepPosition{0.0f};  // node-origin pose as of the last step
    glm::quat stepRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<int> owned;  // shapes owned, in the world or not (read only to rebuild)
};

struct ObjectSlot {
    bool live = false;
    Placement kind = Placement::None;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody for bodies
    std::unique_ptr<btCompoundShape> compound;
    int body = -1;
    std::vector<int> shapes;  // shapes it holds, in child order
    uint32_t serial = 0;      // identity for contact pairs; renewed when it re-enters the world
    bool inWorld = false;
};

/// The body and shapes on one node (by the node's slot index).
struct NodeEntry {
    uint32_t generation = 0;
    int body = -1;
    int firstShape = -1;  // a list through ShapeSlot::nextOnNode
};

struct NodeCacheEntry {
    uint32_t generation = 0;
    uint32_t stamp = 0;
    Pose pose;
};

struct PairEntry {
    uint64_t key;
    int manifold;
    bool operator<(const PairEntry& o) const {
        return key != o.key ? key < o.key : manifold < o.manifold;
    }
};

/// A report ready to hand out: built before any is delivered, since handlers change the world.
struct PendingReport {
    NodeHandle receiver;
    bool trigger = false;
    ContactReport contact;
    TriggerReport entered;
};

/// Bullet's world with continuous collision done by motion clamping only: a fast body stops at
/// its first impact along the step. (The speculative contacts Bullet adds on top sweep every
/// fast body a second time, which costs more than the rest of their step.)
/// Its kinematic bodies' velocities are worked out by KinematicStates (the same, bit for bit).
class ClampingDynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar) override {}

    void saveKinematicState(btScalar timeStep) override {
        // Bullet's own loop, body by body as it does it.
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i]);
            if (!body || body->getActivationState() == ISLAND_SLEEPING ||
                !body->isKinematicObject()) {
                continue;
            }
            kinematic_.Save(*body, body->getUserIndex(), timeStep);
        }
    }

private:
    KinematicStates kinematic_;
};

// Room for the contacts of the crowds the game makes (its largest, a bot's ten-minute match, peaks
// near 1,400 manifolds); beyond it Bullet takes them from the heap. Bullet writes every slot when
// it makes the pools, so each slot costs start-up: 16,384 of each took about half of the game's
// launch.
constexpr int kContactPoolSize = 4096;

btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
    info.m_customCollisionAlgorithmMaxElementSize = static_cast<int>(sizeof(RoundHullAlgorithm));
    return info;
}

}  // namespace

struct PhysicsWorld::Impl {
    // Bullet, with pools for thousands of contacts (no allocation while stepping).
    btDefaultCollisionConfiguration configuration{PoolSizes()};
    btCollisionDispatcher dispatcher{&configuration};
    // Spheres and capsules against hulls skip Bullet's distance search while plainly apart.
    RoundHullAlgorithm::CreateFunc roundHull{*static_cast<btConvexConvexAlgorithm::CreateFunc*>(
        configuration.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE,
                                                      CONVEX_HULL_SHAPE_PROXYTYPE))};
    SplitBroadphase broadphase{kGroupKinematic};  // kinematic bodies never touch each other
    btSequentialImpulseConstraintSolver solver;
    ClampingDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btSphereShape placeholder{0.5f};  // stands in for the shapes of a body that has none

    // Tables
    std::vector<ShapeSlot> shapes;
    std::vector<int> freeShapes;
    std::vector<BodySlot> bodies;
    std::vector<int> freeBodies;
    std::vector<ObjectSlot> objects;
    std::vector<int> freeObjects;
    std::vector<NodeEntry> byNode;
    std::vector<Ref<ParticleEmitter>> emitters;
    uint32_t nextShapeSerial = 1;
    uint32_t nextObjectSerial = 1;

    // Sync state
    std::vector<NodeCacheEntry> nodeCache;
    uint32_t poseStamp = 1;   // node cache validity
    uint32_t phaseStamp = 1;  // bumps at every frame phase boundary
    uint32_t syncedPhase = 0;
    uint32_t syncedLayers = 0;  // the layers a query of this phase has brought up to date
    uint64_t syncedHierarchy = ~uint64_t{0};  // the scene's hierarchy version at the full sync
    bool structureDirty = true;
    // Every layer of a shape in the broadphase's apart tree (perhaps more): a query for none of
    // them leaves that tree out.
    uint32_t apartLayers = 0;
    std::vector<int> movedBodies;  // scratch of SyncMoved
    std::vector<int> movedShapes;
    // What a query of each layer brings up (the bodies with a shape on it or on it themselves,
    // the shapes on it and all the shapes of those bodies), in table order, noted at the last full
    // sync after a change of structure: layers and owners change only then.
    struct LayerReach {
        std::vector<int> bodies;
        std::vector<int> shapes;
    };
    std::array<LayerReach, 32> byLayer;
    std::vector<uint32_t> bodyLayers;  // scratch of NoteLayers, by body slot
    std::vector<int> reachBodies;      // scratch of SyncLayers for several layers
    std::vector<int> reachShapes;
    // The nodes that hold scenery or lie above it (by node slot, for one epoch of marks), and
    // whether one of them may have been written, reparented, switched or put on another layer
    // since a full sync last looked at all the scenery.
    struct SceneryMark {
        uint32_t generation = 0;
        uint32_t epoch = 0;
    };
    std::vector<SceneryMark> sceneryMarks;
    uint32_t sceneryEpoch = 0;
    uint64_t sceneryHierarchy = ~uint64_t{0};
    bool sceneryMarksStale = true;  // to be marked afresh at the end of the next full sync
    bool sceneryMoved = true;
    std::vector<const Node*> walk;
    bool trusted = false;  // queries skip the move check (the particle pass)
    double accumulator = 0.0;

    // Contacts
    std::vector<PairEntry> current;
    std::vector<uint64_t> touching;  // sorted keys of the pairs touching after the last step
    std::vector<uint64_t> nextTouching;
    std::vector<PendingReport> reports;
    std::vector<SlotId> componentIds;
    int triggerPairs = 0;

    Scene* scene = nullptr;

    Impl() {
        // Fatter broadphase boxes: a creature climbing 0.04 units a step re-files itself in the
        // tree every few steps instead of every step. (Bullet keeps this one value per process.)
        gDbvtMargin = 0.2f;
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        world.setForceUpdateAllAabbs(false);
        for (const int round : {SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}) {
            dispatcher.registerCollisionCreateFunc(round, CONVEX_HULL_SHAPE_PROXYTYPE, &roundHull);
            dispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, round, &roundHull);
        }
    }
    ~Impl() {
        for (ObjectSlot& o : objects) {
            if (o.live && o.inWorld) world.removeCollisionObject(o.object.get());
        }
    }

    // ---- Node poses ----
    Pose NodePose(const Node& n) {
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
    /// The pose computed fresh for this node (after it was written), ancestors from the cache.
    Pose FreshPose(const Node& n) {
        const Node* parent = n.parent().get();
        const Pose pose = Combine(parent ? NodePose(*parent) : Pose{}, n);
        const SlotId id = n.handle().id();
        if (id.index < nodeCache.size()) nodeCache[id.index] = {id.generation, poseStamp, pose};
        return pose;
    }

    // ---- What lives on each node ----
    const NodeEntry* EntryOf(SlotId id) const {
        if (id.index >= byNode.size()) return nullptr;
        const NodeEntry& e = byNode[id.index];
        return e.generation == id.generation ? &e : nullptr;
    }
    NodeEntry& EntryFor(SlotId id) {
        if (id.index >= byNode.size()) byNode.resize(id.index + 64);
        NodeEntry& e = byNode[id.index];
        if (e.generation != id.generation) e = NodeEntry{id.generation, -1, -1};
        return e;
    }
    /// The body registered on the node, or -1.
    int BodyOn(SlotId id) const {
        const NodeEntry* e = EntryOf(id);
        return e ? e->body : -1;
    }

    // ---- Slots ----
    template <class T>
    static int Allocate(std::vector<T>& table, std::vector<int>& freeList) {
        if (!freeList.empty()) {
            const int i = freeList.back();
            freeList.pop_back();
            return i;
        }
        table.emplace_back();
        return static_cast<int>(table.size() - 1);
    }

    int NewObject(Placement kind) {
        const int i = Allocate(objects, freeObjects);
        ObjectSlot& o = objects[static_cast<size_t>(i)];
        o = ObjectSlot{};
        o.live = true;
        o.kind = kind;
        o.serial = nextObjectSerial++;
        return i;
    }

    void FreeObject(int i) {
        ObjectSlot& o = objects[static_cast<size_t>(i)];
        if (o.inWorld) world.removeCollisionObject(o.object.get());
        o = ObjectSlot{};
        freeObjects.push_back(i);
    }

    void AddToWorld(ObjectSlot& o, int group, int mask) {
        if ((group & kGroupKinematic) != 0 && (mask & kGroupKinematic) == 0) NoteApartLayers(o);
        if (o.kind == Placement::Body) {
            world.addRigidBody(static_cast<btRigidBody*>(o.object.get()), group, mask);
        } else {
            world.addCollisionObject(o.object.get(), group, mask);
        }
        o.inWorld = true;
    }

    void NoteApartLayers(const ObjectSlot& o) {
        for (int si : o.shapes) apartLayers |= 1u << shapes[static_cast<size_t>(si)].layer;
    }
    /// Counted afresh at the full sync after a change of structure, when layers may have changed;
    /// in between, a body entering the apart tree adds its own (so it may hold more, never less).
    void RecountApartLayers() {
        apartLayers = 0;
        for (const BodySlot& b : bodies) {
            if (!b.live || !b.kinematic || b.object < 0) continue;
            const ObjectSlot& o = objects[static_cast<size_t>(b.object)];
            if (o.inWorld) NoteApartLayers(o);
        }
    }

    void RemoveFromWorld(ObjectSlot& o) {
        if (!o.inWorld) return;
        world.removeCollisionObject(o.object.get());  // removeRigidBody's work for bodies too
        o.inWorld = false;
    }

    // Declared here, defined in the sections below.
    void SyncAll(bool forStep);
    void SyncBodyNode(int b);
    void SyncMoved();
    void SyncLayers(uint32_t layerMask);
    void NoteLayers();
    void NoteSceneryMoves();
    void MarkScenery();
    void SyncForQuery(uint32_t layerMask);
    void RecomputeOwner(int s);
    bool ChainChanged(const ShapeSlot& s) const;
    void SyncShape(int s, bool forStep);
    bool QuickSync(ShapeSlot& s, const Collider& c, bool forStep);
    bool SceneryUnchanged(const ShapeSlot& s, const Collider& c, const NodeHandle& node) const;
    void SetSphereRadius(ShapeSlot& s, float radius, bool forStep);
    void SyncBody(int b, bool forStep);
    void BuildGeometry(ShapeSlot& s, const Collider& c, glm::vec3 scale, bool asHull);
    void Place(int s, Placement desired);
    void DetachBodyShapes(int b);
    void RebuildBody(int b);
    void PlaceStandalone(int s);
    btTransform ShapeFrame(const ShapeSlot& s) const;
    void WriteBack();
    void CollectPairs();
    void DeliverReports();
    int ShapeOfPoint(const ObjectSlot& o, int index) const;
    void AddReports(int ia, int ib, int shapeA, int shapeB);
    std::vector<ContactPoint> pointsOnA;  // the new pair's points, as A sees them
    std::vector<ContactPoint> pointsOnB;

    // Queries
    std::vector<int> candidates;
    bool warnedDirection = false;
    btTransform FrameOf(const ShapeSlot& s) const;
    bool RayShape(const ShapeSlot& s, glm::vec3 origin, glm::vec3 dir, float maxDistance,
                  shapes::RayHit* hit) const;
    bool SphereOverlaps(const ShapeSlot& s, glm::vec3 centre, float radius) const;
    glm::vec3 ClosestPoint(const ShapeSlot& s, glm::vec3 point) const;
};

// ---- Ownership ----

void PhysicsWorld::Impl::RecomputeOwner(int si) {
    ShapeSlot& s = shapes[static_cast<size_t>(si)];
    s.ownerDirty = false;
    s.chain.clear();
    int owner = -1;
    Node* n = s.node.get();
    if (n) {
        owner = BodyOn(n->handle().id());
        if (owner < 0) {
            for (Node* p = n->parent().get(); p; p = p->parent().get()) {
                s.chain.push_back(p->handle().id());
                owner = BodyOn(p->handle().id());
                if (owner >= 0) break;
            }
        }
    }
    if (owner == s.owner) return;
    if (s.owner >= 0) {
        BodySlot& old = bodies[static_cast<size_t>(s.owner)];
        std::erase(old.owned, si);
        if (s.placement == Placement::Body) DetachBodyShapes(s.owner);
        old.rebuild = true;
    }
    s.owner = owner;
    if (owner >= 0) {
        BodySlot& b = bodies[static_cast<size_t>(owner)];
        b.owned.push_back(si);
        b.rebuild = true;
    }
}

bool PhysicsWorld::Impl::ChainChanged(const ShapeSlot& s) const {
    const Node* n = s.node.get();
    if (!n) return false;
    if (s.owner >= 0 && s.chain.empty()) return false;  // on its body's own node
    for (const SlotId& expected : s.chain) {
        const NodeHandle parent = n->parent();
        if (!(parent.id() == expected) || !parent) return true;
        n = parent.get();
    }
    // Scenery must still be under the same root; a body's shape ends at the body's node.
    return s.owner < 0 && n->parent().get() != nullptr;
}

// ---- Geometry ----

void PhysicsWorld::Impl::BuildGeometry(ShapeSlot& s, const Collider& c, glm::vec3 scale,
                                       bool asHull) {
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
            s.radius = std::max(std::abs(sphere.radius) * MaxAbs(scale), kMinSize);
            s.bt = std::make_unique<btSphereShape>(s.radius);
            break;
        }
        case ShapeKind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            s.axis = capsule.direction;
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
            s.halfSegment = std::max(height * 0.5f - s.radius, 0.0f);
            const float segment = 2.0f * s.halfSegment;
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
            shape->setMargin(std::min(0.04f, smallest * 0.25f));
            s.bt = std::move(shape);
            break;
        }
        case ShapeKind::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            s.offset = glm::vec3(0.0f);
            const auto& verts = mesh.vertices();
            const auto& idx = mesh.indices();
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
                if (hull.vertices.size() < 4 || hull.faces.size() < 4) {
                    LogError("MeshCollider: the convex hull of the vertices is flat; ignored");
                    s.geometryValid = false;
                    return;
                }
                glm::vec3 centroid(0.0f);
                auto shape = std::make_unique<FacedHullShape>();
                for (int i = 0; i < hull.vertices.size(); ++i) {
                    centroid += ToGlm(hull.vertices[i]);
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
                    while (e->getTargetVertex() != first->getSourceVertex()) {
                        const glm::vec3 b = ToGlm(hull.vertices[e->getSourceVertex()]);
                        const glm::vec3 cc = ToGlm(hull.vertices[e->getTargetVertex()]);
                        s.triangles.insert(s.triangles.end(), {a, b, cc});
                        normal += glm::cross(b - a, cc - a);
                        e = e->getNextEdgeOfFace();
                    }
                    if (glm::length2(normal) < 1e-20f) continue;
                    normal = glm::normalize(normal);
                    if (glm::dot(normal, a - centroid) < 0.0f) normal = -normal;
                    s.planes.emplace_back(normal, glm::dot(normal, a));
                    shape->faces.push_back(s.planes.back());
                }
                s.isHull = true;
                s.bt = std::move(shape);
            } else {
                s.meshData = std::make_unique<btTriangleMesh>(true, false);
                for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                    s.meshData->addTriangle(ToBt(verts[idx[i]] * scale),
                                            ToBt(verts[idx[i + 1]] * scale),
                                            ToBt(verts[idx[i + 2]] * scale), false);
                }
                s.bt = std::make_unique<btBvhTriangleMeshShape>(s.meshData.get(), true);
            }
            break;
        }
    }
}

// ---- Placement in Bullet ----

btTransform PhysicsWorld::Impl::ShapeFrame(const ShapeSlot& s) const {
    const ObjectSlot& o = objects[static_cast<size_t>(s.object)];
    return o.object->getWorldTransform() * s.local;
}

void PhysicsWorld::Impl::DetachBodyShapes(int bi) {
    BodySlot& b = bodies[static_cast<size_t>(bi)];
    b.rebuild = true;
    if (b.object < 0) return;
    ObjectSlot& o = objects[static_cast<size_t>(b.object)];
    RemoveFromWorld(o);
    o.object->setCollisionShape(&placeholder);
    o.compound.reset();
    for (int si : o.shapes) {
        ShapeSlot& s = shapes[static_cast<size_t>(si)];
        if (s.object == b.object) s.object = -1;
    }
    o.shapes.clear();
}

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
    obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                           (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    // Triggers stay awake so resting bodies still find them; scenery sleeps, so the step never
    // recomputes its bounds (it is moved by hand).
    obj->forceActivationState(trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    obj->setWorldTransform(MakeTransform(s.pose.pos + s.pose.rot * s.offset, s.pose.rot));
    o.shapes.push_back(si);
    s.object = oi;
    s.local = btTransform::getIdentity();
    AddToWorld(o, trigger ? kGroupTrigger : kGroupStatic, trigger ? kMaskTrigger : kMaskStatic);
    world.updateSingleAabb(obj);
}

void PhysicsWorld::Impl::Place(int si, Placement desired) {
    ShapeSlot& s = shapes[static_cast<size_t>(si)];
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
    s.placedOwner = desired == Placement::Body ? s.owner : -1;
    if (desired == Placement::Body) {
        DetachBodyShapes(s.owner);
    } else if (desired != Placement::None) {
        PlaceStandalone(si);
    }
}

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
        b.offset = s.offset;
        s.local = btTransform::getIdentity();
        shape = s.bt.get();
    } else if (!o.shapes.empty()) {
        o.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(o.shapes.size()));
        const btTransform bodyInverse = MakeTransform(b.nodePose.pos, b.nodePose.rot).inverse();
        for (int si : o.shapes) {
            ShapeSlot& s = shapes[static_cast<size_t>(si)];
            const btTransform frame = MakeTransform(s.pose.pos + s.pose.rot * s.offset, s.pose.rot);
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
        innerRadius =
            first.kind == ShapeKind::Box
                ? std::min({first.halfExtents.x, first.halfExtents.y, first.halfExtents.z})
                : first.radius;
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
        body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body->setCollisionFlags(flags);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (!b.freezeRotation) shape->calculateLocalInertia(b.mass, inertia);
        body->setMassProps(b.mass, inertia);
        body->forceActivationState(ACTIVE_TAG);
        body->setDeactivationTime(0.0f);
    }
    body->setAngularFactor(b.freezeRotation ? 0.0f : 1.0f);
    body->setDamping(std::clamp(b.drag, 0.0f, 1.0f), std::clamp(b.angularDrag, 0.0f, 1.0f));
    if (b.gravity) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(world.getGravity());
    } else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    }
    const bool ccd = b.ccd && !b.kinematic && shape->isConvex() && innerRadius > 0.0f;
    body->setCcdMotionThreshold(ccd ? innerRadius : 0.0f);
    body->setCcdSweptSphereRadius(ccd ? innerRadius * 0.9f : 0.0f);
    body->updateInertiaTensor();

    const btTransform t = MakeTransform(b.nodePose.pos + b.nodePose.rot * b.offset, b.nodePose.rot);
    body->setWorldTransform(t);
    body->setInterpolationWorldTransform(t);
    b.appliedPosition = b.nodePose.pos;
    b.appliedRotation = b.nodePose.rot;
    const int group = o.shapes.empty() ? 0 : (b.kinematic ? kGroupKinematic : kGroupDynamic);
    const int mask = o.shapes.empty() ? 0 : (b.kinematic ? kMaskKinematic : kMaskDynamic);
    AddToWorld(o, group, mask);
    world.updateSingleAabb(body);
    b.rebuild = false;
}

// ---- Sync ----

bool PhysicsWorld::Impl::QuickSync(ShapeSlot& s, const Collider& c, bool forStep) {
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

void PhysicsWorld::Impl::SetSphereRadius(ShapeSlot& s, float radius, bool forStep) {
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

bool PhysicsWorld::Impl::SceneryUnchanged(const ShapeSlot& s, const Collider& c,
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
    return std::memcmp(&w.position, &s.seen.position, sizeof(glm::vec3)) == 0 &&
           std::memcmp(&w.rotation, &s.seen.rotation, sizeof(glm::quat)) == 0 &&
           std::memcmp(&w.scale, &s.seen.scale, sizeof(glm::vec3)) == 0;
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

void PhysicsWorld::Impl::SyncBody(int bi, bool forStep) {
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
    if (std::memcmp(&b.nodePose.pos, &b.appliedPosition, sizeof(glm::vec3)) != 0 ||
        std::memcmp(&b.nodePose.rot, &b.appliedRotation, sizeof(glm::quat)) != 0) {
        const glm::vec3 origin = b.nodePose.pos + b.nodePose.rot * b.offset;
        // Only this world places a kinematic body, so one turned as when it was last placed has
        // the orientation that turn made (a crowd mostly walks on without turning).
        const bool turned =
            std::memcmp(&b.nodePose.rot, &b.appliedRotation, sizeof(glm::quat)) != 0;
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

void PhysicsWorld::Impl::SyncBodyNode(int bi) {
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

int PhysicsWorld::Impl::ShapeOfPoint(const ObjectSlot& o, int index) const {
    if (o.shapes.empty()) return -1;
    if (o.compound && index >= 0 && index < static_cast<int>(o.shapes.size())) {
        return o.shapes[static_cast<size_t>(index)];
    }
    return o.shapes[0];
}

void PhysicsWorld::Impl::CollectPairs() {
    current.clear();
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const int ia = m->getBody0()->getUserIndex();
        const int ib = m->getBody1()->getUserIndex();
        if (ia < 0 || ib < 0) continue;
        const uint32_t sa = objects[static_cast<size_t>(ia)].serial;
        const uint32_t sb = objects[static_cast<size_t>(ib)].serial;
        const uint64_t key = sa < sb ? (uint64_t{sa} << 32 | sb) : (uint64_t{sb} << 32 | sa);
        // Starting to touch needs a real touch; staying in touch only needs the manifold.
        bool counts = std::binary_search(touching.begin(), touching.end(), key);
        for (int p = 0; p < points && !counts; ++p) {
            counts = m->getContactPoint(p).getDistance() <= kTouchSlop;
        }
        if (counts) current.push_back({key, i});
    }
    std::sort(current.begin(), current.end());

    reports.clear();
    nextTouching.clear();
    triggerPairs = 0;
    for (size_t i = 0; i < current.size();) {
        const uint64_t key = current[i].key;
        size_t end = i;
        while (end < current.size() && current[end].key == key) ++end;
        nextTouching.push_back(key);
        const btPersistentManifold* first =
            dispatcher.getManifoldByIndexInternal(current[i].manifold);
        const int ia = first->getBody0()->getUserIndex();
        const int ib = first->getBody1()->getUserIndex();
        if (objects[static_cast<size_t>(ia)].kind == Placement::Trigger ||
            objects[static_cast<size_t>(ib)].kind == Placement::Trigger) {
            ++triggerPairs;
        }
        if (!std::binary_search(touching.begin(), touching.end(), key)) {
            pointsOnA.clear();
            pointsOnB.clear();
            int shapeA = -1;
            int shapeB = -1;
            for (size_t k = i; k < end; ++k) {
                const btPersistentManifold* m =
                    dispatcher.getManifoldByIndexInternal(current[k].manifold);
                const bool flipped = m->getBody0()->getUserIndex() != ia;
                for (int p = 0; p < m->getNumContacts(); ++p) {
                    const btManifoldPoint& mp = m->getContactPoint(p);
                    if (mp.getDistance() > kTouchSlop) continue;
                    if (shapeA < 0) {
                        shapeA = ShapeOfPoint(objects[static_cast<size_t>(ia)],
                                              flipped ? mp.m_index1 : mp.m_index0);
                        shapeB = ShapeOfPoint(objects[static_cast<size_t>(ib)],
                                              flipped ? mp.m_index0 : mp.m_index1);
                    }
                    // Each side gets the point on its own surface; the normal pushes it away.
                    const glm::vec3 onBody0 = ToGlm(mp.getPositionWorldOnA());
                    const glm::vec3 onBody1 = ToGlm(mp.getPositionWorldOnB());
                    const glm::vec3 towardsBody0 = ToGlm(mp.m_normalWorldOnB);
                    const float separation = mp.getDistance();
                    pointsOnA.push_back({flipped ? onBody1 : onBody0,
                                         flipped ? -towardsBody0 : towardsBody0, separation});
                    pointsOnB.push_back({flipped ? onBody0 : onBody1,
                                         flipped ? towardsBody0 : -towardsBody0, separation});
                }
            }
            AddReports(ia, ib, shapeA, shapeB);
        }
        i = end;
    }
    touching.swap(nextTouching);
}

void PhysicsWorld::Impl::AddReports(int ia, int ib, int shapeA, int shapeB) {
    const ObjectSlot& oa = objects[static_cast<size_t>(ia)];
    const ObjectSlot& ob = objects[static_cast<size_t>(ib)];
    if (shapeA < 0) shapeA = oa.shapes.empty() ? -1 : oa.shapes[0];
    if (shapeB < 0) shapeB = ob.shapes.empty() ? -1 : ob.shapes[0];
    if (shapeA < 0 || shapeB < 0) return;
    const ShapeSlot& sa = shapes[static_cast<size_t>(shapeA)];
    const ShapeSlot& sb = shapes[static_cast<size_t>(shapeB)];

    if (oa.kind == Placement::Trigger || ob.kind == Placement::Trigger) {
        // The body's node hears of the trigger it entered (never of its own trigger).
        const bool aIsTrigger = oa.kind == Placement::Trigger;
        const ObjectSlot& other = aIsTrigger ? ob : oa;
        const ShapeSlot& trigger = aIsTrigger ? sa : sb;
        const ShapeSlot& entered = aIsTrigger ? sb : sa;
        if (other.body < 0 || trigger.owner == other.body) return;
        PendingReport r;
        r.receiver = bodies[static_cast<size_t>(other.body)].node;
        r.trigger = true;
        r.entered.trigger = trigger.ref;
        r.entered.triggerNode = trigger.node;
        r.entered.collider = entered.ref;
        reports.push_back(std::move(r));
        return;
    }
    if (pointsOnA.empty()) return;
    auto nodeOf = [this](const ObjectSlot& o, const ShapeSlot& shape) {
        return o.body >= 0 ? bodies[static_cast<size_t>(o.body)].node : shape.node;
    };
    auto bodyOf = [this](const ObjectSlot& o) {
        return o.body >= 0 ? bodies[static_cast<size_t>(o.body)].ref : Ref<RigidBody>();
    };
    PendingReport forA;
    forA.receiver = nodeOf(oa, sa);
    forA.contact.other = nodeOf(ob, sb);
    forA.contact.otherBody = bodyOf(ob);
    forA.contact.otherCollider = sb.ref;
    forA.contact.collider = sa.ref;
    forA.contact.points = pointsOnA;
    PendingReport forB;
    forB.receiver = forA.contact.other;
    forB.contact.other = forA.receiver;
    forB.contact.otherBody = bodyOf(oa);
    forB.contact.otherCollider = sa.ref;
    forB.contact.collider = sb.ref;
    forB.contact.points = pointsOnB;
    reports.push_back(std::move(forA));
    reports.push_back(std::move(forB));
}

void PhysicsWorld::Impl::DeliverReports() {
    for (const PendingReport& r : reports) {
        Node* n = r.receiver.get();
        if (!n || !n->activeInHierarchy()) continue;
        componentIds.assign(n->componentIds().begin(), n->componentIds().end());
        for (SlotId id : componentIds) {
            Component* c = scene->ResolveComponent(id);
            if (!c || !c->started()) continue;
            if (!r.trigger) {
                c->OnContactBegan(r.contact);
                continue;
            }
            // A handler may switch the trigger off for everyone after it (the door).
            const Collider* trigger = r.entered.trigger.get();
            if (trigger && trigger->enabled && trigger->isTrigger) c->OnTriggerEntered(r.entered);
        }
    }
    reports.clear();
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnAttach() {
    impl_->scene = &scene();
    scene().TrackPoseChanges();
}

void PhysicsWorld::BeginFrame() {
    ++impl_->phaseStamp;
}

void PhysicsWorld::AnimationPhase(float, float) {
    ++impl_->phaseStamp;
}

void PhysicsWorld::EndOfFrame() {
    ++impl_->phaseStamp;
}

void PhysicsWorld::PhysicsPhase(float scaledDt) {
    Impl& im = *impl_;
    const btVector3 g = ToBt(gravity);
    if (!(im.world.getGravity() == g)) {
        im.world.setGravity(g);
        for (BodySlot& b : im.bodies) b.rebuild = b.rebuild || b.live;
    }
    const double step = std::max(fixedTimeStep, 1e-4f);
    im.accumulator += std::max(scaledDt, 0.0f);
    stats_.steps = 0;
    stats_.reports = 0;
    stats_.simulationSeconds = 0.0;
    while (im.accumulator >= step && stats_.steps < maxStepsPerFrame) {
        im.accumulator -= step;
        ++im.phaseStamp;
        im.SyncAll(true);
        const auto started = std::chrono::steady_clock::now();
        im.world.stepSimulation(static_cast<btScalar>(step), 0, static_cast<btScalar>(step));
        stats_.simulationSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        im.WriteBack();
        // The bodies just wrote their own poses: nothing to bring up to date for those.
        im.scene->ClearPoseChanges();
        im.CollectPairs();
        ++stats_.steps;
        stats_.reports += static_cast<int>(im.reports.size());
        im.DeliverReports();
    }
    if (im.accumulator >= step) im.accumulator = std::fmod(im.accumulator, step);
    if (stats_.steps == 0) {
        // A kinematic body follows its node in every physics phase, stepped or not, so a walker
        // whose move starts from its body's position advances at any frame rate.
        for (BodySlot& b : im.bodies) {
            if (!b.live || !b.kinematic) continue;
            if (const Node* n = b.node.get()) {
                b.stepPosition = n->position();
                b.stepRotation = n->rotation();
            }
        }
    }

    // Particles test against the world as the steps left it: brought up to date once, then
    // trusted for the whole emitter pass.
    if (!im.emitters.empty()) {
        uint32_t seen = 0;  // the layers the particles collide with; only those need bringing up
        for (const Ref<ParticleEmitter>& e : im.emitters) {
            if (const ParticleEmitter* p = e.get(); p && p->collide) seen |= p->collisionMask;
        }
        if (seen != 0) im.SyncForQuery(seen);
        im.trusted = seen != 0;
        for (size_t i = 0; i < im.emitters.size(); ++i) {
            ParticleEmitter* e = im.emitters[i].get();
            if (e && e->started() && e->node().activeInHierarchy()) e->Simulate(scaledDt);
        }
        im.trusted = false;
    }
    ++im.phaseStamp;

    stats_.touchingPairs = static_cast<int>(im.touching.size()) - im.triggerPairs;
    stats_.triggerPairs = im.triggerPairs;
    stats_.bodies = static_cast<int>(im.bodies.size() - im.freeBodies.size());
    stats_.shapes = static_cast<int>(im.shapes.size() - im.freeShapes.size());
}

void PhysicsWorld::SyncTransforms() {
    impl_->SyncAll(false);
}

// ---- Registration ----

void PhysicsWorld::Register(RigidBody& body) {
    Impl& im = *impl_;
    if (body.slot_ >= 0) return;
    NodeEntry& entry = im.EntryFor(body.nodeHandle().id());
    if (entry.body >= 0) {
        LogError("RigidBody: node \"" + body.node().path() +
                 "\" already has a body; remove one of them (this one is ignored)");
        return;
    }
    const int bi = Impl::Allocate(im.bodies, im.freeBodies);
    BodySlot& b = im.bodies[static_cast<size_t>(bi)];
    b = BodySlot{};
    b.live = true;
    b.ref = Ref<RigidBody>(&body);
    b.node = body.nodeHandle();
    b.stepPosition = body.node().position();
    b.stepRotation = body.node().rotation();
    body.slot_ = bi;
    body.world_ = this;
    im.EntryFor(body.nodeHandle().id()).body = bi;
    // Shapes below it may now belong to it.
    std::vector<Node*> stack{&body.node()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        for (SlotId id : n->componentIds()) {
            auto* c = dynamic_cast<Collider*>(im.scene->ResolveComponent(id));
            if (c && c->slot_ >= 0) im.shapes[static_cast<size_t>(c->slot_)].ownerDirty = true;
        }
        for (SlotId id : n->childIds()) {
            if (Node* child = im.scene->ResolveNode(id)) stack.push_back(child);
        }
    }
    im.structureDirty = true;
}

void PhysicsWorld::Unregister(RigidBody& body) {
    Impl& im = *impl_;
    if (body.slot_ < 0) return;
    const int bi = body.slot_;
    BodySlot& b = im.bodies[static_cast<size_t>(bi)];
    for (int si : b.owned) {
        ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
        if (s.placement == Placement::Body) {
            s.placement = Placement::None;
            s.placedOwner = -1;
            s.object = -1;
        }
        s.owner = -1;
        s.ownerDirty = true;
    }
    if (b.object >= 0) im.FreeObject(b.object);
    if (const NodeEntry* e = im.EntryOf(b.node.id()); e && e->body == bi)
        im.byNode[b.node.id().index].body = -1;
    b = BodySlot{};
    im.freeBodies.push_back(bi);
    body.slot_ = -1;
    body.world_ = nullptr;
    im.structureDirty = true;
}

void PhysicsWorld::Register(Collider& collider) {
    Impl& im = *impl_;
    if (collider.slot_ >= 0) return;
    ShapeKind kind;
    if (dynamic_cast<SphereCollider*>(&collider)) {
        kind = ShapeKind::Sphere;
    } else if (dynamic_cast<CapsuleCollider*>(&collider)) {
        kind = ShapeKind::Capsule;
    } else if (dynamic_cast<BoxCollider*>(&collider)) {
        kind = ShapeKind::Box;
    } else if (dynamic_cast<MeshCollider*>(&collider)) {
        kind = ShapeKind::Mesh;
    } else {
        LogError("Collider: unknown shape type; it stays out of the world");
        return;
    }
    const int si = Impl::Allocate(im.shapes, im.freeShapes);
    ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
    s = ShapeSlot{};
    s.live = true;
    s.ref = Ref<Collider>(&collider);
    s.node = collider.nodeHandle();
    s.kind = kind;
    s.serial = im.nextShapeSerial++;
    s.trigger = collider.isTrigger;
    NodeEntry& entry = im.EntryFor(s.node.id());
    s.nextOnNode = entry.firstShape;
    entry.firstShape = si;
    collider.slot_ = si;
    im.structureDirty = true;
}

void PhysicsWorld::Unregister(Collider& collider) {
    Impl& im = *impl_;
    if (collider.slot_ < 0) return;
    const int si = collider.slot_;
    im.Place(si, Placement::None);
    ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
    if (s.owner >= 0) {
        BodySlot& b = im.bodies[static_cast<size_t>(s.owner)];
        std::erase(b.owned, si);
        b.rebuild = true;
    }
    if (im.EntryOf(s.node.id())) {
        int* link = &im.byNode[s.node.id().index].firstShape;
        while (*link >= 0 && *link != si) link = &im.shapes[static_cast<size_t>(*link)].nextOnNode;
        if (*link == si) *link = s.nextOnNode;
    }
    s = ShapeSlot{};
    im.freeShapes.push_back(si);
    collider.slot_ = -1;
    im.structureDirty = true;
}

void PhysicsWorld::Register(ParticleEmitter& emitter) {
    impl_->emitters.emplace_back(&emitter);
}

void PhysicsWorld::Unregister(ParticleEmitter& emitter) {
    std::erase_if(impl_->emitters,
                  [&](const Ref<ParticleEmitter>& e) { return e.get() == &emitter || !e; });
}

// ---- Queries ----

namespace {

/// Whether a query of these layers, with or without triggers, looks at the shape.
bool QueryLooksAt(const ShapeSlot& s, uint32_t layerMask, bool hitTriggers) {
    return ((layerMask >> s.layer) & 1u) != 0 && (!s.trigger || hitTriggers);
}

/// Sets a broadphase walk's ray: along the unit direction `dir`, out to `reach`.
void AimRay(btBroadphaseRayCallback& cb, glm::vec3 dir, float reach) {
    for (int i = 0; i < 3; ++i) {
        cb.m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
        cb.m_signs[i] = cb.m_rayDirectionInverse[i] < 0.0f;
    }
    cb.m_lambda_max = reach;
}

struct CandidateCallback : btBroadphaseRayCallback {
    std::vector<int>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj->getUserIndex() >= 0) out->push_back(obj->getUserIndex());
        return true;
    }
};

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

btTransform PhysicsWorld::Impl::FrameOf(const ShapeSlot& s) const {
    if (s.object >= 0) return ShapeFrame(s);
    return MakeTransform(s.pose.pos + s.pose.rot * s.offset, s.pose.rot);
}

bool PhysicsWorld::Impl::RayShape(const ShapeSlot& s, glm::vec3 origin, glm::vec3 dir,
                                  float maxDistance, shapes::RayHit* hit) const {
    const btTransform frame = FrameOf(s);
    const glm::quat rot = ToGlm(frame.getRotation());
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

glm::vec3 PhysicsWorld::Impl::ClosestPoint(const ShapeSlot& s, glm::vec3 point) const {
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
                q = shapes::InsidePlanes(p, s.planes) ? p : NearestOnTriangles(s.triangles, p);
            } else if (s.bt) {
                TriangleNearest cb;
                cb.point = p;
                const btVector3 far(kFarDistance, kFarDistance, kFarDistance);
                static_cast<const btConcaveShape*>(s.bt.get())->processAllTriangles(&cb, -far, far);
                if (cb.bestDistance2 < std::numeric_limits<float>::infinity()) q = cb.best;
            }
            break;
    }
    return pos + rot * q;
}

bool PhysicsWorld::Impl::SphereOverlaps(const ShapeSlot& s, glm::vec3 centre, float radius) const {
    const btTransform frame = FrameOf(s);
    const glm::quat rot = ToGlm(frame.getRotation());
    const glm::vec3 c = glm::conjugate(rot) * (centre - ToGlm(frame.getOrigin()));
    const float r2 = radius * radius;
    switch (s.kind) {
        case ShapeKind::Sphere:
            return glm::length2(c) <= (s.radius + radius) * (s.radius + radius);
        case ShapeKind::Capsule: {
            glm::vec3 u(0.0f);
            u[s.axis] = s.halfSegment;
            const glm::vec3 q = shapes::ClosestPointOnSegment(c, -u, u);
            return glm::length2(c - q) <= (s.radius + radius) * (s.radius + radius);
        }
        case ShapeKind::Box:
            return glm::length2(c - shapes::ClosestPointBox(c, s.halfExtents)) <= r2;
        case ShapeKind::Mesh: {
            if (s.isHull) {
                return shapes::InsidePlanes(c, s.planes) ||
                       glm::length2(c - NearestOnTriangles(s.triangles, c)) <= r2;
            }
            TriangleNearest cb;
            cb.point = c;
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
        if (found) return false;
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (obj->getUserIndex() < 0) return true;
        const ObjectSlot& o = im.objects[static_cast<size_t>(obj->getUserIndex())];
        for (int si : o.shapes) {
            const ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
            if (!QueryLooksAt(s, layerMask, hitTriggers)) continue;
            shapes::RayHit h;
            if (im.RayShape(s, origin, dir, reach, &h)) {
                found = true;
                return false;
            }
        }
        return true;
    }
};

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                           uint32_t layerMask, bool hitTriggers, RaycastHit* hit) {
    Impl& im = *impl_;
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !std::isfinite(len)) {
        if (!im.warnedDirection) LogError("Raycast: the direction has no length; nothing is hit");
        im.warnedDirection = true;
        return false;
    }
    if (!(maxDistance > 0.0f)) return false;
    const glm::vec3 dir = direction / len;
    const float reach = std::min(maxDistance, kFarDistance);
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
            if (!im.RayShape(s, origin, dir, best.distance, &h)) continue;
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
    hit->rigidbody = s.owner >= 0 ? im.bodies[static_cast<size_t>(s.owner)].ref : Ref<RigidBody>();
    hit->bodyNode = s.owner >= 0 ? im.bodies[static_cast<size_t>(s.owner)].node : s.node;
    return true;
}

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
    for (int oi : im.candidates) {
        const ObjectSlot& o = im.objects[static_cast<size_t>(oi)];
        for (int si : o.shapes) {
            const ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
            if (!QueryLooksAt(s, layerMask, hitTriggers)) continue;
            if (im.SphereOverlaps(s, centre, radius)) found.emplace_back(s.serial, si);
        }
    }
    std::sort(found.begin(), found.end());
    out.reserve(found.size());
    for (const auto& [serial, si] : found) out.push_back(im.shapes[static_cast<size_t>(si)].ref);
    return out;
}

glm::vec3 PhysicsWorld::ClosestPointOn(const Collider& collider, glm::vec3 point) {
    Impl& im = *impl_;
    if (collider.slot_ < 0) return collider.node().position();
    im.SyncForQuery(kAllLayers);
    const ShapeSlot& s = im.shapes[static_cast<size_t>(collider.slot_)];
    if (!s.geometryValid || !s.bt) return collider.node().position();
    return im.ClosestPoint(s, point);
}

glm::vec3 PhysicsWorld::ClosestPointOnBody(const RigidBody& body, glm::vec3 point) {
    Impl& im = *impl_;
    if (body.slot_ < 0) return body.node().position();
    im.SyncForQuery(kAllLayers);
    const BodySlot& b = im.bodies[static_cast<size_t>(body.slot_)];
    glm::vec3 best = BodyCentre(body);
    float bestDistance2 = std::numeric_limits<float>::infinity();
    for (int si : b.owned) {
        const ShapeSlot& s = im.shapes[static_cast<size_t>(si)];
        if (s.placement != Placement::Body) continue;
        const glm::vec3 q = im.ClosestPoint(s, point);
        const float d2 = glm::length2(q - point);
        if (d2 < bestDistance2) {
            bestDistance2 = d2;
            best = q;
        }
    }
    return best;
}

// ---- Body access ----

namespace {

// The Bullet body behind a body slot, or nullptr while it has none in the world.
const btRigidBody* BulletBodyAt(const PhysicsWorld::Impl& im, int slot) {
    if (slot < 0) return nullptr;
    const auto& b = im.bodies[static_cast<size_t>(slot)];
    if (b.object < 0) return nullptr;
    return static_cast<const btRigidBody*>(im.objects[static_cast<size_t>(b.object)].object.get());
}

}  // namespace

glm::vec3 PhysicsWorld::BodyVelocity(const RigidBody& body) const {
    const btRigidBody* rb = BulletBodyAt(*impl_, body.slot_);
    return rb ? ToGlm(rb->getLinearVelocity()) : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::BodyAngularVelocity(const RigidBody& body) const {
    const btRigidBody* rb = BulletBodyAt(*impl_, body.slot_);
    return rb ? ToGlm(rb->getAngularVelocity()) : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::BodyPosition(const RigidBody& body) const {
    if (body.slot_ < 0) return body.node().position();
    return impl_->bodies[static_cast<size_t>(body.slot_)].stepPosition;
}

glm::quat PhysicsWorld::BodyRotation(const RigidBody& body) const {
    if (body.slot_ < 0) return body.node().rotation();
    return impl_->bodies[static_cast<size_t>(body.slot_)].stepRotation;
}

glm::vec3 PhysicsWorld::BodyCentre(const RigidBody& body) const {
    const Impl& im = *impl_;
    if (body.slot_ < 0) return body.node().position();
    const BodySlot& b = im.bodies[static_cast<size_t>(body.slot_)];
    if (b.object < 0) return b.stepPosition + b.stepRotation * b.offset;
    return ToGlm(im.objects[static_cast<size_t>(b.object)].object->getWorldTransform().getOrigin());
}

RigidBody* PhysicsWorld::OwnerOf(const Collider& collider) const {
    const Impl& im = *impl_;
    if (collider.slot_ < 0) return collider.attachedRigidbody().get();
    const ShapeSlot& s = im.shapes[static_cast<size_t>(collider.slot_)];
    return s.owner >= 0 ? im.bodies[static_cast<size_t>(s.owner)].ref.get() : nullptr;
}

}  // namespace hk
