// A kinematic body's velocities come out of KinematicStates exactly as out of Bullet's own
// working-out, step for step, whether the body holds its turn, moves, turns, comes back to an
// earlier turn, changes its step, has its last pose reset or shares its slot with another body.

#include "platform/physics/kinematic_state.h"

#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <cstring>
#include <memory>
#include <vector>

namespace hk {
namespace {

std::unique_ptr<btRigidBody> Kinematic(btCollisionShape& shape) {
    auto body = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &shape));
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    return body;
}

bool Same(const btVector3& a, const btVector3& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z() &&
           std::memcmp(&a, &b, 3 * sizeof(btScalar)) == 0;
}

bool Same(const btTransform& a, const btTransform& b) {
    for (int r = 0; r < 3; ++r) {
        if (!Same(a.getBasis()[r], b.getBasis()[r])) return false;
    }
    return Same(a.getOrigin(), b.getOrigin());
}

// Where a body is at step i: its turn (an angle about one axis), whether it moves, its step.
struct Pattern {
    const char* name;
    float (*angle)(int i);
    bool moving;
    btScalar (*step)(int i);
};

btTransform PoseAt(const Pattern& p, int i) {
    const btQuaternion q(btVector3(0.3f, 1.0f, 0.2f).normalized(), p.angle(i));
    const float t = static_cast<float>(i);
    const btVector3 at =
        p.moving ? btVector3(0.04f * t, 0.5f + 0.01f * t, -0.02f * t) : btVector3(1.0f, 2.0f, 3.0f);
    return btTransform(q, at);
}

TEST(KinematicStates, VelocitiesComeOutAsBulletsOwnEveryStep) {
    const Pattern patterns[] = {
        {"held still", [](int) { return 0.4f; }, false, [](int) { return btScalar(0.02f); }},
        {"moving, turn held", [](int) { return 0.4f; }, true, [](int) { return btScalar(0.02f); }},
        {"turning every step", [](int i) { return 0.05f * static_cast<float>(i); }, true,
         [](int) { return btScalar(0.02f); }},
        {"turning now and then", [](int i) { return 0.1f * static_cast<float>(i / 7); }, true,
         [](int) { return btScalar(0.02f); }},
        {"back and forth between two turns", [](int i) { return (i / 5) % 2 ? 0.3f : 1.1f; }, true,
         [](int) { return btScalar(0.02f); }},
        {"turn held, step changing", [](int) { return 0.4f; }, true,
         [](int i) {
             return btScalar(i % 3 == 0 ? 0.01f : i % 3 == 1 ? 0.02f : 0.0f);
         }},
    };
    btSphereShape shape(0.5f);
    for (const Pattern& p : patterns) {
        SCOPED_TRACE(p.name);
        auto ours = Kinematic(shape), bullets = Kinematic(shape);
        // A second body in the same slot, held at another turn, in every third step.
        auto neighbour = Kinematic(shape), neighbours = Kinematic(shape);
        const btTransform aside(btQuaternion(btVector3(1, 0, 0), 0.7f), btVector3(5, 0, 0));
        KinematicStates states;
        for (int i = 0; i < 300; ++i) {
            const btTransform pose = PoseAt(p, i);
            const btScalar step = p.step(i);
            ours->setWorldTransform(pose);
            bullets->setWorldTransform(pose);
            if (i % 50 == 25) {  // the last pose reset elsewhere, as a rebuilt body's is
                ours->setInterpolationWorldTransform(aside);
                bullets->setInterpolationWorldTransform(aside);
            }
            states.Save(*ours, 4, step);
            bullets->saveKinematicState(step);
            ASSERT_TRUE(Same(ours->getLinearVelocity(), bullets->getLinearVelocity())) << i;
            ASSERT_TRUE(Same(ours->getAngularVelocity(), bullets->getAngularVelocity())) << i;
            ASSERT_TRUE(Same(ours->getInterpolationLinearVelocity(),
                             bullets->getInterpolationLinearVelocity()))
                << i;
            ASSERT_TRUE(Same(ours->getInterpolationAngularVelocity(),
                             bullets->getInterpolationAngularVelocity()))
                << i;
            ASSERT_TRUE(Same(ours->getInterpolationWorldTransform(),
                             bullets->getInterpolationWorldTransform()))
                << i;
            if (i % 3 == 0) {
                neighbour->setWorldTransform(aside);
                neighbours->setWorldTransform(aside);
                states.Save(*neighbour, 4, step);
                neighbours->saveKinematicState(step);
                ASSERT_TRUE(Same(neighbour->getAngularVelocity(), neighbours->getAngularVelocity()))
                    << i;
            }
        }
    }
}

}  // namespace
}  // namespace hk
