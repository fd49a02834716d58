#pragma once
// Bullet's tree broadphase with the bodies that can never touch one another kept in a tree of
// their own. A crowd of kinematic walkers climbing one wall overlap each other all the time; in
// one shared tree every walker that moves would visit all of its neighbours only to have each
// pair refused by the collision filter, so the cost grew with the square of the crowd. Here a
// member of the apart group is only ever tested against the other trees, and the rest also
// against the apart tree: the same pairs as before, found without visiting the refused ones
// (though not in the same order, which Bullet's solver may notice when two contacts of one body
// begin in the same step). Used only by the physics world (it includes Bullet).

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <vector>

namespace hk {

class SplitBroadphase final : public btDbvtBroadphase {
public:
    /// Proxies of `apartGroup` whose mask leaves that group out go in the apart tree.
    explicit SplitBroadphase(int apartGroup) : apartGroup_(apartGroup) {}
    ~SplitBroadphase() override = default;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                 btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;

    /// rayTest, or the same without the apart tree when none of its members can answer.
    void RayTest(const btVector3& rayFrom, const btVector3& rayTo,
                 btBroadphaseRayCallback& rayCallback, bool withApart);
    /// Offers the leaves that the ray meets, in no particular order, until the callback's process
    /// returns false: for a query that only asks whether the ray meets anything.
    void AnyRayTest(const btVector3& rayFrom, const btVector3& rayTo,
                    btBroadphaseRayCallback& rayCallback, bool withApart);
    /// aabbTest, or the same without the apart tree.
    void AabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback, bool withApart);
    /// Proxies in the apart tree now.
    int apartCount() const { return apart_.m_leaves; }

private:
    // A proxy's stage while it is in the apart tree: never one of the base's stage lists.
    static constexpr int kApartStage = STAGECOUNT + 1;

    bool IsApart(const btBroadphaseProxy* proxy) const {
        return static_cast<const btDbvtProxy*>(proxy)->stage == kApartStage;
    }
    /// Offers every leaf of `tree` that overlaps the proxy's leaf as a pair with it.
    void PairWith(btDbvt& tree, btDbvtProxy* proxy);
    /// The box about the segment that WalkRay tries first; false when it has no finite size.
    static bool SegmentBox(const btVector3& rayFrom, const btVector3& rayTo, btVector3& lo,
                           btVector3& hi);
    /// Offers the leaves of `tree` that the ray meets, as Bullet's walk does; `lo` and `hi`
    /// bound the segment with room to spare. With `stoppable`, stops (returning false) when
    /// the callback's process returns false.
    bool WalkRay(const btDbvt& tree, const btVector3& rayFrom, const btVector3& lo,
                 const btVector3& hi, btBroadphaseRayCallback& rayCallback, bool stoppable);

    btDbvt apart_;
    std::vector<const btDbvtNode*> rayStack_;  // WalkRay's, kept between rays
    int apartGroup_;
};

}  // namespace hk
