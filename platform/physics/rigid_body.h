#pragma once
// A physics body: at most one per node. Its shapes are the colliders on its node and on
// descendants without a body of their own. A kinematic body is placed by the game through its
// node (it follows the node every step and pushes dynamic bodies); a dynamic body is moved by the
// simulation and writes its pose back to its node after each step. Moving a dynamic body's node
// from game code teleports the body there (its velocity is kept).
// The switches below may be changed at any time; the world applies them before its next step.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"

namespace hk {

class PhysicsWorld;

class RigidBody final : public Component {
public:
    HK_COMPONENT(RigidBody)

    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    bool freezeRotation = false;      // the simulation never turns it (walkers that stay upright)
    bool continuousCollision = true;  // swept tests, so fast small bodies never tunnel
    float drag = 0.0f;                // linear damping, 0 to 1
    float angularDrag = 0.05f;        // angular damping, 0 to 1

    /// Linear velocity (world units per second); a value set this frame reads back at once.
    glm::vec3 velocity() const;
    void SetVelocity(glm::vec3 v);
    /// Angular velocity (radians per second about each world axis).
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(glm::vec3 w);

    /// The body's pose as of the last physics step; a kinematic body's as of this frame's physics
    /// phase (the node's pose before it registered).
    glm::vec3 position() const;
    glm::quat rotation() const;

    /// A force (mass · units / s²) through the body's origin, acting over the next step.
    void AddForce(glm::vec3 force);
    /// A force at a world point (it also turns the body), acting over the next step.
    void AddForceAtPosition(glm::vec3 force, glm::vec3 worldPoint);
    /// A blast at `centre`: nothing beyond `radius` (measured to the nearest point of the body's
    /// shapes); inside, `strength` falls off linearly to 0 at the radius and pushes from the centre
    /// lowered by `upwardsModifier` towards that nearest point, where it acts. radius 0 = no limit,
    /// full strength. Acts over the next step.
    void AddExplosionForce(float strength, glm::vec3 centre, float radius,
                           float upwardsModifier = 0.0f);

    void Start() override;
    void OnDestroy() override;
    void Describe(Fields& f) override;

private:
    friend class PhysicsWorld;
    int slot_ = -1;                  // index in the world's body table while registered
    PhysicsWorld* world_ = nullptr;  // the world holding it while registered (no look-up per read)
    // Set before the body exists, or between steps; the world consumes them.
    glm::vec3 pendingVelocity_{0.0f};
    glm::vec3 pendingAngularVelocity_{0.0f};
    bool hasPendingVelocity_ = false;
    bool hasPendingAngularVelocity_ = false;
    glm::vec3 force_{0.0f};
    glm::vec3 torque_{0.0f};
};

}  // namespace hk
