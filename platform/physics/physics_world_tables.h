#pragma once
// The physics world's room of tables and ownership (private to the physics world; see
// physics_world_impl.h). Each registered shape and body has a slot in a table with a free list,
// so indexes stay put while it lives; Bullet's collision objects have slots of their own (one
// per body, holding its shapes as one shape or a compound, one per static shape and one per
// trigger shape). A shape belongs to the body on its node or on its nearest ancestor with one;
// a shape with no body above it is static scenery.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/node.h"
#include "platform/physics/collider.h"
#include "platform/physics/particle_emitter.h"
#include "platform/physics/physics_world_shapes.h"
#include "platform/physics/physics_world_sync.h"
#include "platform/physics/rigid_body.h"

namespace hk::physics_world {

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

/// Whether the shape's node is no longer under the ancestors it was owned through.
inline bool ChainChanged(const ShapeSlot& s) {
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

struct Tables {
    std::vector<ShapeSlot> shapes;
    std::vector<int> freeShapes;
    std::vector<BodySlot> bodies;
    std::vector<int> freeBodies;
    std::vector<ObjectSlot> objects;
    std::vector<int> freeObjects;
    std::vector<NodeEntry> byNode;  // by node slot
    std::vector<Ref<ParticleEmitter>> emitters;
    uint32_t nextShapeSerial = 1;
    uint32_t nextObjectSerial = 1;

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
};

}  // namespace hk::physics_world
