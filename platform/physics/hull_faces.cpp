#include "platform/physics/hull_faces.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include "platform/physics/shape_math.h"

namespace hk {

namespace {
// Marks our hulls among Bullet's shapes (a shape's user index is otherwise unused here).
constexpr int kFacedHullMark = 0x4855;
// Float slack on the skip: a pair this close to the keeping distance is searched as usual.
constexpr btScalar kSlack = 1e-3f;
}  // namespace

FacedHullShape::FacedHullShape() {
    setUserIndex(kFacedHullMark);
}

const FacedHullShape* FacedHull(const btCollisionShape* shape) {
    if (!shape || shape->getShapeType() != CONVEX_HULL_SHAPE_PROXYTYPE ||
        shape->getUserIndex() != kFacedHullMark) {
        return nullptr;
    }
    return static_cast<const FacedHullShape*>(shape);
}

bool ApartByAFace(const btConvexShape& round, const btTransform& roundFrame,
                  const FacedHullShape& hull, const btTransform& hullFrame, btScalar reach) {
    // The round shape's core: a point, or the capsule's segment (its radius is its margin).
    btVector3 a(0, 0, 0), b(0, 0, 0);
    if (round.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const auto& capsule = static_cast<const btCapsuleShape&>(round);
        a[capsule.getUpAxis()] = capsule.getHalfHeight();
        b[capsule.getUpAxis()] = -capsule.getHalfHeight();
    }
    const btTransform toHull = hullFrame.inverseTimes(roundFrame);
    a = toHull(a);
    b = toHull(b);
    return shapes::SegmentBeyondAPlane(glm::vec3(a.x(), a.y(), a.z()),
                                       glm::vec3(b.x(), b.y(), b.z()), hull.faces, reach);
}

RoundHullAlgorithm::RoundHullAlgorithm(const btConvexConvexAlgorithm::CreateFunc& base,
                                       const btCollisionAlgorithmConstructionInfo& ci,
                                       const btCollisionObjectWrapper* body0Wrap,
                                       const btCollisionObjectWrapper* body1Wrap)
    : btConvexConvexAlgorithm(ci.m_manifold, ci, body0Wrap, body1Wrap, base.m_pdSolver,
                              base.m_numPerturbationIterations,
                              base.m_minimumPointsPerturbationThreshold),
      ownsManifold_(ci.m_manifold == nullptr) {}

void RoundHullAlgorithm::processCollision(const btCollisionObjectWrapper* body0Wrap,
                                          const btCollisionObjectWrapper* body1Wrap,
                                          const btDispatcherInfo& dispatchInfo,
                                          btManifoldResult* resultOut) {
    // The first call makes the manifold, exactly when Bullet's own algorithm would.
    auto* manifold = const_cast<btPersistentManifold*>(getManifold());
    if (ownsManifold_ && manifold) {
        const bool hullFirst = FacedHull(body0Wrap->getCollisionShape()) != nullptr;
        const btCollisionObjectWrapper* hullWrap = hullFirst ? body0Wrap : body1Wrap;
        const btCollisionObjectWrapper* roundWrap = hullFirst ? body1Wrap : body0Wrap;
        const FacedHullShape* hull = FacedHull(hullWrap->getCollisionShape());
        const auto* round = static_cast<const btConvexShape*>(roundWrap->getCollisionShape());
        if (hull) {
            // A manifold takes a point only while the surfaces are within its breaking distance:
            // the cores, which lie the two margins further apart, then lie within that plus the
            // margins. (Asked for closest points, the search itself reports up to twice the
            // margins plus the breaking distance and the asked distance.)
            const btScalar margins = round->getMargin() + hull->getMargin();
            const btScalar asked = resultOut->m_closestPointDistanceThreshold;
            const btScalar reach = (asked > 0 ? 2 * margins + asked : margins) +
                                   manifold->getContactBreakingThreshold() + kSlack;
            if (ApartByAFace(*round, roundWrap->getWorldTransform(), *hull,
                             hullWrap->getWorldTransform(), reach)) {
                resultOut->setPersistentManifold(manifold);
                resultOut->refreshContactPoints();
                return;
            }
        }
    }
    btConvexConvexAlgorithm::processCollision(body0Wrap, body1Wrap, dispatchInfo, resultOut);
}

btCollisionAlgorithm* RoundHullAlgorithm::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0Wrap,
    const btCollisionObjectWrapper* body1Wrap) {
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(RoundHullAlgorithm));
    return new (mem) RoundHullAlgorithm(base, ci, body0Wrap, body1Wrap);
}

}  // namespace hk
