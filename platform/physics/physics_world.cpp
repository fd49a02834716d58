// The physics world's frame: the fixed steps of the physics phase with their reports, then the
// particle pass. The rest of the world lives in its rooms, around physics_world_impl.h.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/node.h"
#include "platform/physics/particle_emitter.h"
#include "platform/physics/physics_world_impl.h"

namespace hk {

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::OnAttach() {
    impl_->scene = &scene();
    scene().TrackPoseChanges();
}

void PhysicsWorld::BeginFrame() {
    ++impl_->phaseStamp;
}

void PhysicsWorld::AnimationPhase(float, float) {
    ++impl_->phaseStamp;
}

void PhysicsWorld::EndOfFrame() {
    ++impl_->phaseStamp;
}

void PhysicsWorld::PhysicsPhase(float scaledDt) {
    Impl& im = *impl_;
    const btVector3 g = ToBt(gravity);
    if (!(im.world.getGravity() == g)) {
        im.world.setGravity(g);
        for (BodySlot& b : im.bodies) b.rebuild = b.rebuild || b.live;
    }
    const double step = std::max(fixedTimeStep, 1e-4f);
    im.accumulator += std::max(scaledDt, 0.0f);
    stats_.steps = 0;
    stats_.reports = 0;
    stats_.simulationSeconds = 0.0;
    while (im.accumulator >= step && stats_.steps < maxStepsPerFrame) {
        im.accumulator -= step;
        ++im.phaseStamp;
        im.SyncAll(true);
        const auto started = std::chrono::steady_clock::now();
        im.world.stepSimulation(static_cast<btScalar>(step), 0, static_cast<btScalar>(step));
        stats_.simulationSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        im.WriteBack();
        // The bodies just wrote their own poses: nothing to bring up to date for those.
        im.scene->ClearPoseChanges();
        im.CollectPairs();
        ++stats_.steps;
        stats_.reports += static_cast<int>(im.reports.size());
        im.DeliverReports();
    }
    if (im.accumulator >= step) im.accumulator = std::fmod(im.accumulator, step);
    if (stats_.steps == 0) {
        // A kinematic body follows its node in every physics phase, stepped or not, so a walker
        // whose move starts from its body's position advances at any frame rate.
        for (BodySlot& b : im.bodies) {
            if (!b.live || !b.kinematic) continue;
            if (const Node* n = b.node.get()) {
                b.stepPosition = n->position();
                b.stepRotation = n->rotation();
            }
        }
    }

    // Particles test against the world as the steps left it: brought up to date once, then
    // trusted for the whole emitter pass.
    if (!im.emitters.empty()) {
        uint32_t seen = 0;  // the layers the particles collide with; only those need bringing up
        for (const Ref<ParticleEmitter>& e : im.emitters) {
            if (const ParticleEmitter* p = e.get(); p && p->collide) seen |= p->collisionMask;
        }
        if (seen != 0) im.SyncForQuery(seen);
        im.trusted = seen != 0;
        for (size_t i = 0; i < im.emitters.size(); ++i) {
            ParticleEmitter* e = im.emitters[i].get();
            if (e && e->started() && e->node().activeInHierarchy()) e->Simulate(scaledDt);
        }
        im.trusted = false;
    }
    ++im.phaseStamp;

    stats_.touchingPairs = static_cast<int>(im.touching.size()) - im.triggerPairs;
    stats_.triggerPairs = im.triggerPairs;
    stats_.bodies = static_cast<int>(im.bodies.size() - im.freeBodies.size());
    stats_.shapes = static_cast<int>(im.shapes.size() - im.freeShapes.size());
}

void PhysicsWorld::SyncTransforms() {
    impl_->SyncAll(false);
}

}  // namespace hk
