// The split broadphase's own walk for rays offers the same leaves, in the same order, as Bullet's.

#include "platform/physics/split_broadphase.h"

#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <cmath>
#include <vector>

#include "platform/core/random.h"

namespace hk {
namespace {

constexpr int kApartGroup = 4;

// Keeps every proxy offered, in order.
struct Offered : btBroadphaseRayCallback {
    std::vector<const btBroadphaseProxy*> proxies;
    bool process(const btBroadphaseProxy* proxy) override {
        proxies.push_back(proxy);
        return true;
    }
};

// Set up as the physics world sets up its rays: unit direction, reach as the longest lambda.
void Aim(Offered& ray, const btVector3& direction, btScalar reach) {
    for (int i = 0; i < 3; ++i) {
        ray.m_rayDirectionInverse[i] = direction[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[i];
        ray.m_signs[i] = ray.m_rayDirectionInverse[i] < 0.0f;
    }
    ray.m_lambda_max = reach;
}

TEST(SplitBroadphase, RaysMeetTheLeavesBulletsOwnWalkMeetsInItsOrder) {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    SplitBroadphase broadphase(kApartGroup);
    Random random(5);
    // Boxes of all sizes in a 40-unit cube, a third of them apart, some touching along the
    // axes; stepped so that the resting ones move to Bullet's second tree, then some moved.
    std::vector<btBroadphaseProxy*> proxies;
    for (int i = 0; i < 600; ++i) {
        const btVector3 at(random.Range(-20.0f, 20.0f), random.Range(-20.0f, 20.0f),
                           random.Range(-20.0f, 20.0f));
        const btScalar half = i % 7 == 0 ? random.Range(2.0f, 8.0f) : random.Range(0.1f, 1.0f);
        const bool apart = i % 3 == 0;
        proxies.push_back(broadphase.createProxy(
            at - btVector3(half, half, half), at + btVector3(half, half, half), BOX_SHAPE_PROXYTYPE,
            nullptr, apart ? kApartGroup : 1, apart ? ~kApartGroup : -1, &dispatcher));
    }
    for (int step = 0; step < 4; ++step) broadphase.calculateOverlappingPairs(&dispatcher);
    for (size_t i = 0; i < proxies.size(); i += 5) {
        const btVector3 shift(random.Range(-1.0f, 1.0f), 0.0f, random.Range(-1.0f, 1.0f));
        broadphase.setAabb(proxies[i], proxies[i]->m_aabbMin + shift, proxies[i]->m_aabbMax + shift,
                           &dispatcher);
    }
    broadphase.calculateOverlappingPairs(&dispatcher);

    int met = 0;
    for (int i = 0; i < 2000; ++i) {
        SCOPED_TRACE(i);
        const btVector3 from(random.Range(-25.0f, 25.0f), random.Range(-25.0f, 25.0f),
                             random.Range(-25.0f, 25.0f));
        btVector3 direction(random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f),
                            random.Range(-1.0f, 1.0f));
        if (i % 4 == 1) direction = btVector3(0.0f, -1.0f, 0.0f);  // a probe straight down
        if (i % 4 == 2) direction.setX(0.0f);                      // along a face plane's axis
        if (direction.length2() < 1e-6f) direction = btVector3(1.0f, 0.0f, 0.0f);
        direction.normalize();
        const btScalar reach = i % 2 ? random.Range(0.05f, 1.0f) : random.Range(1.0f, 100.0f);
        const btVector3 to = from + direction * reach;
        const bool withApart = i % 5 != 0;
        Offered bullets, ours;
        Aim(bullets, direction, reach);
        Aim(ours, direction, reach);
        if (withApart) {
            broadphase.rayTest(from, to, bullets);
        } else {
            broadphase.btDbvtBroadphase::rayTest(from, to, bullets);
        }
        broadphase.RayTest(from, to, ours, withApart);
        ASSERT_EQ(ours.proxies, bullets.proxies);
        met += !bullets.proxies.empty();
    }
    EXPECT_GT(met, 500) << "most rays meet something";
    for (btBroadphaseProxy* proxy : proxies) broadphase.destroyProxy(proxy, &dispatcher);
}

}  // namespace
}  // namespace hk
