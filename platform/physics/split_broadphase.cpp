/*
 * Extends Bullet's two-tree broadphase with a third tree, apart_, for proxies whose filter keeps
 * them from meeting their own group. createProxy picks the tree from the filter bits and marks
 * apart proxies by their stage, and the later calls branch on that mark. Overlaps from all trees
 * land in the base's one pair cache; they are looked for when a leaf is inserted or re-filed,
 * unless m_deferedcollide is set. Queries walk the base's trees and then, if wanted, the apart
 * tree. A ray callback must have its inverse direction, signs and m_lambda_max set beforehand,
 * since the walks read them.
 */
#include "platform/physics/split_broadphase.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace hk {

namespace {

// Offers overlapping leaves as pairs to the pair cache, which applies the collision filter.
struct PairOffer : btDbvt::ICollide {
    btDbvtBroadphase* broadphase;
    // Needed only for collideTV, which reports one leaf at a time; the tree-against-tree walk
    // hands over both leaves and leaves this null.
    btDbvtProxy* proxy = nullptr;
    explicit PairOffer(btDbvtBroadphase* b) : broadphase(b) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        if (a == b) return;
        broadphase->m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data),
                                                    static_cast<btDbvtProxy*>(b->data));
        // Counted as the base counts its own new pairs, because its clean-up of stale pairs takes
        // the amount of work per pass from this number.
        ++broadphase->m_newpairs;
    }
    void Process(const btDbvtNode* n) override { Process(n, proxy->leaf); }
};

struct RayOffer : btDbvt::ICollide {
    btBroadphaseRayCallback& callback;
    explicit RayOffer(btBroadphaseRayCallback& c) : callback(c) {}
    // The callback's answer is dropped, so this walk cannot be stopped early.
    void Process(const btDbvtNode* leaf) override {
        callback.process(static_cast<btDbvtProxy*>(leaf->data));
    }
};

struct AabbOffer : btDbvt::ICollide {
    btBroadphaseAabbCallback& callback;
    explicit AabbOffer(btBroadphaseAabbCallback& c) : callback(c) {}
    void Process(const btDbvtNode* leaf) override {
        callback.process(static_cast<btDbvtProxy*>(leaf->data));
    }
};

}  // namespace

// Uses the proxy's leaf as the root of a one-leaf tree. The overlap is therefore tested with the
// leaf's stored, possibly fattened box and not with the proxy's exact one.
void SplitBroadphase::PairWith(btDbvt& tree, btDbvtProxy* proxy) {
    PairOffer offer(this);
    tree.collideTTpersistentStack(tree.m_root, proxy->leaf, offer);
}

btBroadphaseProxy* SplitBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                int shapeType, void* userPtr,
                                                int collisionFilterGroup, int collisionFilterMask,
                                                btDispatcher* dispatcher) {
    // Membership alone is not enough: with an apart group of 4, group 4 and mask 3 goes apart,
    // while group 4 and mask 7 stays with the base because such proxies may meet each other.
    const bool apart =
        (collisionFilterGroup & apartGroup_) != 0 && (collisionFilterMask & apartGroup_) == 0;
    if (!apart) {
        auto* proxy = static_cast<btDbvtProxy*>(
            btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr,
                                          collisionFilterGroup, collisionFilterMask, dispatcher));
        // The base has paired the new proxy with its own two trees only, so the apart tree is
        // searched here.
        if (!m_deferedcollide) {
            PairOffer offer(this);
            offer.proxy = proxy;
            apart_.collideTV(apart_.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), offer);
        }
        return proxy;
    }
    // Allocated and built in place the way the base does it, to match the btAlignedFree in
    // destroyProxy. The proxy is not linked into the base's stage lists.
    auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
        btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    const btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
    proxy->stage = kApartStage;
    // Drawn from the base's own counter so that ids stay unique across both kinds of proxy; the
    // shared pair cache identifies and orders proxies by them.
    proxy->m_uniqueId = ++m_gid;
    proxy->leaf = apart_.insert(aabb, proxy);
    if (!m_deferedcollide) {
        PairOffer offer(this);
        offer.proxy = proxy;
        // Only the base's trees are searched. Leaving out apart_ is what keeps members of the
        // group from being offered to each other.
        m_sets[0].collideTV(m_sets[0].m_root, aabb, offer);
        m_sets[1].collideTV(m_sets[1].m_root, aabb, offer);
    }
    return proxy;
}

void SplitBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
    if (!IsApart(absproxy)) {
        btDbvtBroadphase::destroyProxy(absproxy, dispatcher);
        return;
    }
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    apart_.remove(proxy->leaf);
    // Cached pairs point at the proxy, so they must go before its memory does.
    m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
    btAlignedFree(proxy);
    m_needcleanup = true;
}

void SplitBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin,
                              const btVector3& aabbMax, btDispatcher* dispatcher) {
    auto* proxy = static_cast<btDbvtProxy*>(absproxy);
    if (!IsApart(proxy)) {
        // The base re-files the leaf when it left its fattened box (or came back from the
        // resting tree) and then pairs it with its own trees; pair it with the apart tree too.
        const bool wasResting = proxy->stage == STAGECOUNT;
        const unsigned refiledBefore = m_updates_done;
        btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
        if ((wasResting || m_updates_done != refiledBefore) && !m_deferedcollide) {
            PairWith(apart_, proxy);
        }
        return;
    }
    // The base's own rule for a moving leaf: fattened by the margin and the predicted motion,
    // re-filed only once it leaves that box.
    btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
    bool refiled = false;
    if (Intersect(proxy->leaf->volume, aabb)) {
        // The direction of travel is taken from the minimum corner, and the length from half the
        // box's size times m_prediction. A box 2 wide with a prediction of 0.1 is stretched by 0.1
        // towards its motion, on the negative side if it moved that way. The old bounds are needed
        // here, so they are overwritten only afterwards.
        const btVector3 delta = aabbMin - proxy->m_aabbMin;
        btVector3 velocity(((proxy->m_aabbMax - proxy->m_aabbMin) / 2) * m_prediction);
        for (int axis = 0; axis < 3; ++axis) {
            if (delta[axis] < 0) velocity[axis] = -velocity[axis];
        }
        // Returns false while the stored box still contains the new one. The leaf then stays put
        // and no pairs need looking for.
        refiled = apart_.update(proxy->leaf, aabb, velocity, gDbvtMargin);
    } else {
        // The new box does not even touch the old one, so this is a jump: no motion is predicted
        // and no margin added.
        apart_.update(proxy->leaf, aabb);
        refiled = true;
    }
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    if (refiled) {
        // A re-filed leaf may have left old partners behind; this makes the base's next pass look
        // for pairs that no longer overlap.
        m_needcleanup = true;
        if (!m_deferedcollide) {
            PairWith(m_sets[1], proxy);
            PairWith(m_sets[0], proxy);
        }
    }
}

void SplitBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                              btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                              const btVector3& aabbMax) {
    btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
    RayOffer offer(rayCallback);
    apart_.rayTestInternal(apart_.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse,
                           rayCallback.m_signs, rayCallback.m_lambda_max, aabbMin, aabbMax,
                           m_rayTestStacks[0], offer);
}

bool SplitBroadphase::SegmentBox(const btVector3& rayFrom, const btVector3& rayTo, btVector3& lo,
                                 btVector3& hi) {
    // Widened well past the slab test's rounding, so that it never turns away a node that the
    // test would take.
    lo = rayFrom;
    hi = rayFrom;
    lo.setMin(rayTo);
    hi.setMax(rayTo);
    btVector3 far = lo.absolute();
    far.setMax(hi.absolute());
    // Scaled with the largest coordinate because float rounding grows with it: a farthest
    // coordinate of 99 gives a slack of 0.1.
    const btScalar slack = 1e-3f * (1.0f + std::max({far.x(), far.y(), far.z()}));
    // An infinite coordinate ends up here, and the callers then fall back to a walk without the
    // box.
    if (!std::isfinite(slack)) return false;
    lo -= btVector3(slack, slack, slack);
    hi += btVector3(slack, slack, slack);
    return true;
}

void SplitBroadphase::RayTest(const btVector3& rayFrom, const btVector3& rayTo,
                              btBroadphaseRayCallback& rayCallback, bool withApart) {
    // Bullet's own walk of each tree, offering the same leaves in the same order, with a box about
    // the segment tried before the slab test: a short ray (a walker's probe for the ground under
    // its feet) is turned away by most nodes it meets at that cheaper test.
    btVector3 lo, hi;
    if (!SegmentBox(rayFrom, rayTo, lo, hi)) {
        // The unqualified rayTest is this class's override and includes the apart tree; the
        // qualified call reaches the base's two trees alone.
        if (withApart) {
            rayTest(rayFrom, rayTo, rayCallback);
        } else {
            btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback);
        }
        return;
    }
    WalkRay(m_sets[0], rayFrom, lo, hi, rayCallback, false);
    WalkRay(m_sets[1], rayFrom, lo, hi, rayCallback, false);
    if (withApart) WalkRay(apart_, rayFrom, lo, hi, rayCallback, false);
}

void SplitBroadphase::AnyRayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                 btBroadphaseRayCallback& rayCallback, bool withApart) {
    // The resting tree first: scenery rests, and most such rays end on it.
    btVector3 lo, hi;
    if (!SegmentBox(rayFrom, rayTo, lo, hi)) {
        // The fallback offers every leaf met and does not stop early, so the callback must
        // tolerate calls after it has returned false.
        RayTest(rayFrom, rayTo, rayCallback, withApart);
        return;
    }
    if (!WalkRay(m_sets[1], rayFrom, lo, hi, rayCallback, true)) return;
    if (!WalkRay(m_sets[0], rayFrom, lo, hi, rayCallback, true)) return;
    if (withApart) WalkRay(apart_, rayFrom, lo, hi, rayCallback, true);
}

bool SplitBroadphase::WalkRay(const btDbvt& tree, const btVector3& rayFrom, const btVector3& lo,
                              const btVector3& hi, btBroadphaseRayCallback& rayCallback,
                              bool stoppable) {
    if (!tree.m_root) return true;
    // Read once per tree: a callback that shortens m_lambda_max during the walk affects only the
    // trees walked after this one.
    const btScalar lambdaMax = rayCallback.m_lambda_max;
    // Clearing keeps the capacity, which saves an allocation per ray. The stack is shared by all
    // walks of this object, so a callback must not start another one from within process.
    rayStack_.clear();
    rayStack_.push_back(tree.m_root);
    while (!rayStack_.empty()) {
        const btDbvtNode* node = rayStack_.back();
        rayStack_.pop_back();
        const btVector3& mins = node->volume.Mins();
        const btVector3& maxs = node->volume.Maxs();
        if (mins.x() > hi.x() || mins.y() > hi.y() || mins.z() > hi.z() || maxs.x() < lo.x() ||
            maxs.y() < lo.y() || maxs.z() < lo.z()) {
            continue;
        }
        const btVector3 bounds[2] = {mins, maxs};
        btScalar tmin = 1.0f;
        // Limits the slab test to distances from 0 to lambdaMax. Rejecting an internal node drops
        // everything below it.
        if (!btRayAabb2(rayFrom, rayCallback.m_rayDirectionInverse, rayCallback.m_signs, bounds,
                        tmin, 0.0f, lambdaMax)) {
            continue;
        }
        if (node->isinternal()) {
            rayStack_.push_back(node->childs[0]);
            // Pushed last and so visited first; swapping the two pushes would change the order in
            // which leaves are offered.
            rayStack_.push_back(node->childs[1]);
        } else if (!rayCallback.process(static_cast<btDbvtProxy*>(node->data)) && stoppable) {
            return false;
        }
    }
    return true;
}

void SplitBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                               btBroadphaseAabbCallback& callback) {
    btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
    AabbOffer offer(callback);
    apart_.collideTV(apart_.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), offer);
}

void SplitBroadphase::AabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                               btBroadphaseAabbCallback& callback, bool withApart) {
    if (withApart) {
        aabbTest(aabbMin, aabbMax, callback);
    } else {
        btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
    }
}

// The apart tree gets one step plus m_dupdates percent of its leaves: 200 leaves at 5 percent make
// 11 steps. The base's pass afterwards also clears stale pairs that involve apart proxies, since
// they sit in the same cache.
void SplitBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Kept balanced at the base's pace for its moving tree.
    apart_.optimizeIncremental(1 + (apart_.m_leaves * m_dupdates) / 100);
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void SplitBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    btDbvtBroadphase::getBroadphaseAabb(aabbMin, aabbMax);
    if (apart_.empty()) return;
    // With both of its trees empty the base reports a zero box at the origin. Merging with that
    // would stretch the bounds to the origin, so they are replaced instead.
    if (m_sets[0].empty() && m_sets[1].empty()) {
        aabbMin = apart_.m_root->volume.Mins();
        aabbMax = apart_.m_root->volume.Maxs();
        return;
    }
    aabbMin.setMin(apart_.m_root->volume.Mins());
    aabbMax.setMax(apart_.m_root->volume.Maxs());
}

}  // namespace hk
