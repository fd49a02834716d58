/*
 * Keeps lists of the registered bodies, colliders and particle emitters, and turns frame time into
 * a count of fixed steps. PhysicsPhase advances the emitters, the one list it simulates. Body and
 * collider queries answer from the node's transform or with constants, and the ray and overlap
 * queries report nothing found.
 */
#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/node.h"
#include "platform/particle_emitter.h"
#include "platform/physics.h"

namespace hk {

// First cut: the API is in place; bodies and shapes are recorded but not simulated yet.
struct PhysicsWorld::Impl {
    std::vector<Ref<RigidBody>> bodies;
    std::vector<Ref<Collider>> shapes;
    std::vector<Ref<ParticleEmitter>> emitters;
    float accumulator = 0.0f;
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

bool PhysicsWorld::Raycast(glm::vec3, glm::vec3, float, uint32_t, bool, RaycastHit*) {
    return false;
}

std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(glm::vec3, float, uint32_t, bool) {
    return {};
}

void PhysicsWorld::SyncTransforms() {}

void PhysicsWorld::PhysicsPhase(float scaledDt) {
    // Time short of a full step carries over to the next frame: with a step of 0.02, a frame of
    // 0.05 counts 2 steps and leaves about 0.01.
    impl_->accumulator += scaledDt;
    stats_.steps = 0;
    while (impl_->accumulator >= fixedTimeStep && stats_.steps < maxStepsPerFrame) {
        impl_->accumulator -= fixedTimeStep;
        ++stats_.steps;
    }
    // On reaching the step limit, at most one step of backlog is kept, so a slow frame cannot pile
    // up work for the following ones.
    if (stats_.steps == maxStepsPerFrame)
        impl_->accumulator = std::min(impl_->accumulator, fixedTimeStep);
    // Iterates over a copy, because an emitter that registers or unregisters during Simulate would
    // invalidate iterators into the live list.
    const auto emitters = impl_->emitters;
    for (const auto& e : emitters) {
        // Emitters get the whole frame's time, not fixed steps, and stand still while their node
        // is inactive.
        if (e && e->node().activeInHierarchy()) e->Simulate(scaledDt);
    }
}

void PhysicsWorld::EndOfFrame() {}

void PhysicsWorld::StepSimulationOnly() {}

void PhysicsWorld::Register(RigidBody& body) {
    impl_->bodies.emplace_back(&body);
}
void PhysicsWorld::Unregister(RigidBody& body) {
    // Removes every equal entry, so a body registered twice is gone after one call, and an unknown
    // one changes nothing.
    std::erase(impl_->bodies, Ref<RigidBody>(&body));
}
void PhysicsWorld::Register(Collider& collider) {
    impl_->shapes.emplace_back(&collider);
}
void PhysicsWorld::Unregister(Collider& collider) {
    std::erase(impl_->shapes, Ref<Collider>(&collider));
}
void PhysicsWorld::Register(ParticleEmitter& emitter) {
    impl_->emitters.emplace_back(&emitter);
}
void PhysicsWorld::Unregister(ParticleEmitter& emitter) {
    std::erase(impl_->emitters, Ref<ParticleEmitter>(&emitter));
}

glm::vec3 PhysicsWorld::BodyVelocity(const RigidBody&) const {
    return glm::vec3(0.0f);
}
glm::vec3 PhysicsWorld::BodyAngularVelocity(const RigidBody&) const {
    return glm::vec3(0.0f);
}
glm::vec3 PhysicsWorld::BodyPosition(const RigidBody& body) const {
    return body.node().position();
}
glm::quat PhysicsWorld::BodyRotation(const RigidBody& body) const {
    return body.node().rotation();
}
glm::vec3 PhysicsWorld::BodyCentre(const RigidBody& body) const {
    return body.node().position();
}
glm::vec3 PhysicsWorld::ClosestPointOnBody(const RigidBody& body, glm::vec3) {
    return body.node().position();
}
glm::vec3 PhysicsWorld::ClosestPointOn(const Collider& collider, glm::vec3) {
    return collider.node().position();
}
RigidBody* PhysicsWorld::OwnerOf(const Collider& collider) const {
    return collider.attachedRigidbody().get();
}

}  // namespace hk
