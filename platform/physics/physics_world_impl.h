#pragma once
// The physics world on Bullet, inside: private to physics_world*.cpp.
//
// The world is kept in rooms, each a header of its state and a source of its work around this
// one (which holds Bullet itself and the Impl that joins them):
//   physics_world_tables     the slots of shapes, bodies and Bullet's collision objects, what
//                            lives on each node, ownership, registration and body access
//   physics_world_shapes     each shape's geometry, and its placement in Bullet (in its body,
//                            as scenery or as a trigger); rebuilding a body
//   physics_world_sync       bringing Bullet up to the nodes before a step or a query, and the
//                            nodes up to Bullet after a step (the freshness rule is at the top
//                            of its header)
//   physics_world_contacts   the pairs that began to touch in a step, and their reports
//   physics_world_queries    rays, sphere overlaps and nearest points
//   physics_world.cpp        the world's frame: the physics phase's steps and the particle pass
//
// Bullet is reached from these files and from the pieces they are built of: the broadphase
// (split_broadphase.h), the kinematic bodies' velocities (kinematic_state.h) and the round
// shapes' test against hulls (hull_faces.h).

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/physics/hull_faces.h"
#include "platform/physics/kinematic_state.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world_contacts.h"
#include "platform/physics/physics_world_queries.h"
#include "platform/physics/physics_world_shapes.h"
#include "platform/physics/physics_world_sync.h"
#include "platform/physics/physics_world_tables.h"
#include "platform/physics/shape_math.h"
#include "platform/physics/split_broadphase.h"

namespace hk {

// The rooms' names, for the Impl below and the files that define it.
using namespace physics_world;

namespace physics_world {

// ---- Conversions ----

inline btVector3 ToBt(glm::vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(glm::quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

inline btTransform MakeTransform(glm::vec3 pos, glm::quat rot) {
    return btTransform(ToBt(glm::normalize(rot)), ToBt(pos));
}

inline float MaxAbs(glm::vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// ---- Bullet ----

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

inline btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
    info.m_customCollisionAlgorithmMaxElementSize = static_cast<int>(sizeof(RoundHullAlgorithm));
    return info;
}

/// Bullet, with pools for thousands of contacts (no allocation while stepping).
struct BulletWorld {
    btDefaultCollisionConfiguration configuration{PoolSizes()};
    btCollisionDispatcher dispatcher{&configuration};
    // Spheres and capsules against hulls skip Bullet's distance search while plainly apart.
    RoundHullAlgorithm::CreateFunc roundHull{*static_cast<btConvexConvexAlgorithm::CreateFunc*>(
        configuration.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE,
                                                      CONVEX_HULL_SHAPE_PROXYTYPE))};
    SplitBroadphase broadphase{kGroupKinematic};  // kinematic bodies never touch each other
    btSequentialImpulseConstraintSolver solver;
    ClampingDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    BulletWorld() {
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
};

}  // namespace physics_world

// Bullet first, so that it outlives every object of the tables.
struct PhysicsWorld::Impl : BulletWorld,
                            PlacementState,
                            Tables,
                            SyncState,
                            ContactState,
                            QueryState {
    Scene* scene = nullptr;
    double accumulator = 0.0;  // scaled time not yet stepped

    ~Impl() {
        for (ObjectSlot& o : objects) {
            if (o.live && o.inWorld) world.removeCollisionObject(o.object.get());
        }
    }

    // ---- Tables and ownership (physics_world_tables.cpp) ----
    void FreeObject(int i);
    void RecomputeOwner(int s);

    // ---- Shapes and placement (physics_world_shapes.cpp) ----
    void BuildGeometry(ShapeSlot& s, const Collider& c, glm::vec3 scale, bool asHull);
    void Place(int s, Placement desired);
    void PlaceStandalone(int s);
    void DetachBodyShapes(int b);
    void RebuildBody(int b);
    void AddToWorld(ObjectSlot& o, int group, int mask);
    void RemoveFromWorld(ObjectSlot& o);
    void NoteApartLayers(const ObjectSlot& o);
    void RecountApartLayers();

    // ---- Sync (physics_world_sync.cpp) ----
    void SyncAll(bool forStep);
    void SyncLayers(uint32_t layerMask);
    void SyncMoved();
    void SyncForQuery(uint32_t layerMask);
    void SyncBodyNode(int b);
    void SyncShape(int s, bool forStep);
    bool QuickSync(ShapeSlot& s, const Collider& c, bool forStep);
    bool SceneryUnchanged(const ShapeSlot& s, const Collider& c, const NodeHandle& node) const;
    void SetSphereRadius(ShapeSlot& s, float radius, bool forStep);
    void SyncBody(int b, bool forStep);
    void NoteLayers();
    void NoteSceneryMoves();
    void MarkScenery();
    void WriteBack();

    // ---- Contacts (physics_world_contacts.cpp) ----
    void CollectPairs();
    int ShapeOfPoint(const ObjectSlot& o, int index) const;
    void AddReports(int ia, int ib, int shapeA, int shapeB);
    void DeliverReports();

    // ---- Queries (physics_world_queries.cpp) ----
    btTransform ShapeFrame(const ShapeSlot& s) const;
    btTransform FrameOf(const ShapeSlot& s) const;
    bool RayShape(const ShapeSlot& s, glm::vec3 origin, glm::vec3 dir, float maxDistance,
                  shapes::RayHit* hit) const;
    bool SphereOverlaps(const ShapeSlot& s, glm::vec3 centre, float radius) const;
    glm::vec3 ClosestPoint(const ShapeSlot& s, glm::vec3 point) const;
};

}  // namespace hk
