// The narrow phase of round shapes against faced hulls leaves every manifold exactly as Bullet's
// own algorithm does, step for step, however close the shapes come.

#include "platform/physics/hull_faces.h"

#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace hk {
namespace {

// A slab 2 by 1 by 2 about its centre, with its face planes, as the physics world makes hulls.
std::unique_ptr<FacedHullShape> Slab() {
    auto hull = std::make_unique<FacedHullShape>();
    for (const float x : {-1.0f, 1.0f})
        for (const float y : {-0.5f, 0.5f})
            for (const float z : {-1.0f, 1.0f}) hull->addPoint(btVector3(x, y, z), false);
    hull->recalcLocalAabb();
    hull->setMargin(0.01f);
    hull->faces = {{1, 0, 0, 1},     {-1, 0, 0, 1}, {0, 1, 0, 0.5f},
                   {0, -1, 0, 0.5f}, {0, 0, 1, 1},  {0, 0, -1, 1}};
    return hull;
}

// One dispatcher with Bullet's algorithms alone, one with ours for round shapes against hulls.
struct Narrowphase {
    explicit Narrowphase(bool ours) {
        btDefaultCollisionConstructionInfo info;
        info.m_customCollisionAlgorithmMaxElementSize =
            static_cast<int>(sizeof(RoundHullAlgorithm));
        configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
        dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
        if (!ours) return;
        roundHull = std::make_unique<RoundHullAlgorithm::CreateFunc>(
            *static_cast<btConvexConvexAlgorithm::CreateFunc*>(
                configuration->getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE,
                                                               CONVEX_HULL_SHAPE_PROXYTYPE)));
        for (const int round : {SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE}) {
            dispatcher->registerCollisionCreateFunc(round, CONVEX_HULL_SHAPE_PROXYTYPE,
                                                    roundHull.get());
            dispatcher->registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, round,
                                                    roundHull.get());
        }
    }
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<RoundHullAlgorithm::CreateFunc> roundHull;
};

// The pair of one round object and one hull object, stepped through one dispatcher.
struct Pair {
    Pair(Narrowphase& phase, btCollisionObject& round, btCollisionObject& hull, bool roundFirst)
        : dispatcher(*phase.dispatcher),
          a(roundFirst ? round : hull),
          b(roundFirst ? hull : round) {
        const btCollisionObjectWrapper wa(nullptr, a.getCollisionShape(), &a, a.getWorldTransform(),
                                          -1, -1);
        const btCollisionObjectWrapper wb(nullptr, b.getCollisionShape(), &b, b.getWorldTransform(),
                                          -1, -1);
        algorithm = dispatcher.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    }
    ~Pair() {
        algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(algorithm);
    }
    // One step's narrow phase, as the world's dispatch runs it; the manifold after it.
    const btPersistentManifold* Step() {
        const btCollisionObjectWrapper wa(nullptr, a.getCollisionShape(), &a, a.getWorldTransform(),
                                          -1, -1);
        const btCollisionObjectWrapper wb(nullptr, b.getCollisionShape(), &b, b.getWorldTransform(),
                                          -1, -1);
        btManifoldResult result(&wa, &wb);
        algorithm->processCollision(&wa, &wb, btDispatcherInfo(), &result);
        btManifoldArray manifolds;
        algorithm->getAllContactManifolds(manifolds);
        return manifolds.size() ? manifolds[0] : nullptr;
    }
    btCollisionDispatcher& dispatcher;
    btCollisionObject &a, &b;
    btCollisionAlgorithm* algorithm = nullptr;
};

// The manifold's points, every field that the solver reads, bit for bit as text.
std::string Points(const btPersistentManifold* m) {
    if (!m) return "none";
    std::string text;
    const auto add = [&text](btScalar v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%a ", static_cast<double>(v));
        text += buffer;
    };
    for (int i = 0; i < m->getNumContacts(); ++i) {
        const btManifoldPoint& p = m->getContactPoint(i);
        for (const btVector3& v : {p.m_localPointA, p.m_localPointB, p.m_normalWorldOnB})
            for (int k = 0; k < 3; ++k) add(v[k]);
        add(p.m_distance1);
        text += "life " + std::to_string(p.m_lifeTime) + "; ";
    }
    return text;
}

TEST(RoundHullAlgorithm, LeavesTheManifoldAsBulletsOwnSearchDoesAtEveryDistance) {
    btSphereShape sphere(0.3f);
    btCapsuleShape capsule(0.45f, 0.9f);
    std::unique_ptr<FacedHullShape> slab = Slab();
    // The slab turned and raised, so that no face lies along the axes.
    const btTransform hullAt(
        btQuaternion(btVector3(0, 1, 0), 0.5f) * btQuaternion(btVector3(1, 0, 0), 0.2f),
        btVector3(3, 1, -2));
    struct Case {
        const char* path;
        btConvexShape* round;
        btVector3 from, to;  // the round shape's centre in the slab's frame
        btQuaternion turn;
        bool roundFirst;
    };
    const btQuaternion upright = btQuaternion::getIdentity();
    const btQuaternion leaning(btVector3(0, 0, 1), 0.4f);
    btConvexShape* const ball = &sphere;
    btConvexShape* const pill = &capsule;
    const Case cases[] = {
        {"sphere onto the top", ball, {0.2f, 1.2f, 0.3f}, {0.2f, 0.7f, 0.3f}, upright, true},
        {"the same, hull first", ball, {0.2f, 1.2f, 0.3f}, {0.2f, 0.7f, 0.3f}, upright, false},
        {"sphere in at a side", ball, {1.9f, 0, 0.4f}, {1.2f, 0, 0.4f}, upright, true},
        {"sphere past an edge", ball, {1.8f, 1.3f, 0}, {1.05f, 0.55f, 0}, upright, true},
        {"sphere over a corner", ball, {1.6f, 1.1f, 1.6f}, {1.1f, 0.6f, 1.1f}, upright, true},
        {"capsule onto the top", pill, {-0.3f, 2.0f, 0}, {-0.3f, 1.35f, 0}, upright, true},
        {"capsule leaning down", pill, {0, 2.0f, 0.5f}, {0, 1.2f, 0.5f}, leaning, false},
        {"capsule past an edge", pill, {1.9f, 1.9f, 0}, {1.05f, 1.25f, 0}, leaning, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        btCollisionObject hull, roundA, roundB;
        hull.setCollisionShape(slab.get());
        hull.setWorldTransform(hullAt);
        roundA.setCollisionShape(c.round);
        roundB.setCollisionShape(c.round);
        Narrowphase bullets(false), ours(true);
        Pair plain(bullets, roundA, hull, c.roundFirst), faced(ours, roundB, hull, c.roundFirst);
        ASSERT_NE(dynamic_cast<RoundHullAlgorithm*>(faced.algorithm), nullptr);
        // In and out again in steps of 1/400 of the way, so that the surfaces pass every distance
        // near the one at which a manifold takes a point.
        constexpr int kSteps = 400;
        int touching = 0;
        for (int i = 0; i <= 2 * kSteps; ++i) {
            const float t = static_cast<float>(i <= kSteps ? i : 2 * kSteps - i) / kSteps;
            const btTransform at = hullAt * btTransform(c.turn, c.from.lerp(c.to, t));
            roundA.setWorldTransform(at);
            roundB.setWorldTransform(at);
            const std::string want = Points(plain.Step()), got = Points(faced.Step());
            ASSERT_EQ(got, want) << "step " << i;
            touching += want.find(';') != std::string::npos;
        }
        EXPECT_GT(touching, 0) << "the path brings the two into contact";
    }
}

}  // namespace
}  // namespace hk
