/*
 * Buffers what game code asks of a body until the physics world takes it up. Velocity setters and
 * force calls only write members here, while the getters read the world's body once a slot is held
 * and fall back to pending values or the node's pose before that. Start registers the body with
 * the world and OnDestroy withdraws it.
 */
#include "platform/physics/rigid_body.h"

#include <glm/gtx/norm.hpp>

#include "platform/core/fields.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace hk {

// ---- Velocity and pose ----

glm::vec3 RigidBody::velocity() const {
    // The pending value wins even for a registered body, so a read straight after SetVelocity
    // returns the new value. The slot test also keeps world_ from being used before registration.
    if (hasPendingVelocity_ || slot_ < 0) return pendingVelocity_;
    return world_->BodyVelocity(*this);
}

void RigidBody::SetVelocity(glm::vec3 v) {
    pendingVelocity_ = v;
    hasPendingVelocity_ = true;
}

glm::vec3 RigidBody::angularVelocity() const {
    if (hasPendingAngularVelocity_ || slot_ < 0) return pendingAngularVelocity_;
    return world_->BodyAngularVelocity(*this);
}

void RigidBody::SetAngularVelocity(glm::vec3 w) {
    pendingAngularVelocity_ = w;
    hasPendingAngularVelocity_ = true;
}

glm::vec3 RigidBody::position() const {
    if (slot_ < 0) return node().position();
    return world_->BodyPosition(*this);
}

glm::quat RigidBody::rotation() const {
    if (slot_ < 0) return node().rotation();
    return world_->BodyRotation(*this);
}

// ---- Forces ----

void RigidBody::AddForce(glm::vec3 force) {
    force_ += force;
}

void RigidBody::AddForceAtPosition(glm::vec3 force, glm::vec3 worldPoint) {
    force_ += force;
    const glm::vec3 centre =
        slot_ < 0 ? node().position() : scene().Get<PhysicsWorld>().BodyCentre(*this);
    // The lever arm makes the torque: an offset of (1,0,0) with force (0,1,0) adds (0,0,1), and a
    // force at the centre adds none.
    torque_ += glm::cross(worldPoint - centre, force);
}

void RigidBody::AddExplosionForce(float strength, glm::vec3 centre, float radius,
                                  float upwardsModifier) {
    // The blast acts at the point of the body's shapes nearest to its centre.
    const glm::vec3 at = scene().Get<PhysicsWorld>().ClosestPointOnBody(*this, centre);
    const float distance = glm::length(at - centre);
    if (radius > 0.0f && distance > radius) return;
    // With radius 10 and distance 4 the falloff is 0.6, so strength 50 pushes with 30. The early
    // return keeps this from going negative.
    const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
    const glm::vec3 lowered = centre - glm::vec3(0.0f, upwardsModifier, 0.0f);
    glm::vec3 dir = at - lowered;
    const float len2 = glm::length2(dir);
    // When the nearest point coincides with the lowered centre there is no direction to normalise,
    // so the push goes straight up instead of dividing by zero.
    dir = len2 > 1e-12f ? dir / std::sqrt(len2) : glm::vec3(0.0f, 1.0f, 0.0f);
    AddForceAtPosition(dir * (strength * falloff), at);
}

// ---- Lifecycle ----

void RigidBody::Start() {
    scene().Get<PhysicsWorld>().Register(*this);
}

void RigidBody::OnDestroy() {
    // With no physics world in the scene there is nothing to withdraw from.
    if (auto* world = scene().FindSystem<PhysicsWorld>()) world->Unregister(*this);
}

void RigidBody::Describe(Fields& f) {
    f("mass", mass);
    f("isKinematic", isKinematic);
    f("useGravity", useGravity);
    f("freezeRotation", freezeRotation);
    f("continuousCollision", continuousCollision);
    f("drag", drag);
    f("angularDrag", angularDrag);
    f("velocity", velocity());
    f("angularVelocity", angularVelocity());
    f("position", position());
    f("rotation", rotation());
}

}  // namespace hk
