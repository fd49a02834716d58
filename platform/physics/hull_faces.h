#pragma once
// Convex hulls that know their faces, and the narrow phase of spheres and capsules against them.
// A crowd standing on scenery made of hulls overlaps the bounds of several pieces at once, and
// Bullet runs its distance search (GJK) for every such pair in every step, although most are
// plainly apart. Here a pair whose round shape lies beyond one of the hull's face planes by more
// than the distance at which the pair's manifold would take a contact point skips the search: the
// manifold is only refreshed, as the search would have left it. Nothing else changes, so the
// simulation is the same step for step. Used only by the physics world (it includes Bullet).

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <glm/glm.hpp>
#include <vector>

namespace hk {

/// A convex hull with the planes of its faces (xyz the outward unit normal n, w the offset d:
/// inside, n·x <= d), in the hull's own frame.
class FacedHullShape final : public btConvexHullShape {
public:
    FacedHullShape();
    std::vector<glm::vec4> faces;
};

/// The hull's faces when it is a FacedHullShape, else null.
const FacedHullShape* FacedHull(const btCollisionShape* shape);

/// Bullet's convex pair algorithm for a sphere or capsule against a FacedHullShape, skipping the
/// distance search while the two are apart.
class RoundHullAlgorithm final : public btConvexConvexAlgorithm {
public:
    RoundHullAlgorithm(const btConvexConvexAlgorithm::CreateFunc& base,
                       const btCollisionAlgorithmConstructionInfo& ci,
                       const btCollisionObjectWrapper* body0Wrap,
                       const btCollisionObjectWrapper* body1Wrap);
    void processCollision(const btCollisionObjectWrapper* body0Wrap,
                          const btCollisionObjectWrapper* body1Wrap,
                          const btDispatcherInfo& dispatchInfo,
                          btManifoldResult* resultOut) override;

    struct CreateFunc final : public btCollisionAlgorithmCreateFunc {
        explicit CreateFunc(const btConvexConvexAlgorithm::CreateFunc& b) : base(b) {}
        btCollisionAlgorithm* CreateCollisionAlgorithm(
            btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
            const btCollisionObjectWrapper* body1Wrap) override;
        const btConvexConvexAlgorithm::CreateFunc& base;  // Bullet's own, for its settings
    };

private:
    bool ownsManifold_;  // made for a broadphase pair (not a part of a compound or a mesh)
};

/// True when no point of the core of sphere or capsule `round` (at `roundFrame`: its centre or its
/// segment) comes within `reach` of the core of `hull` (at `hullFrame`), by one of the hull's face
/// planes. False means "maybe".
bool ApartByAFace(const btConvexShape& round, const btTransform& roundFrame,
                  const FacedHullShape& hull, const btTransform& hullFrame, btScalar reach);

}  // namespace hk
