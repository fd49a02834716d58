/*
 * Runs a particle effect frame by frame on one list of live particles. Simulate first moves and
 * ages the particles already there, then adds the births and bursts due in the time covered, then
 * reports hits, and last destroys the node if asked to and nothing is left alive. Move gathers the
 * nodes hit and Report empties that list. Play resets the cycle that Simulate advances, while Emit
 * adds particles without touching it.
 */
#include "platform/physics/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/core/fields.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace hk {

namespace {

// A fixed value takes no random number, so turning it into a true range shifts the later draws
// from the same generator.
float Draw(Random& random, const FloatRange& range) {
    return range.min == range.max ? range.min : random.Range(range.min, range.max);
}

}  // namespace

// ---- Control ----

void ParticleEmitter::Play() {
    // Simulate stops at the first burst not yet due, so the list must be in time order. Bursts
    // with equal times keep their order.
    std::stable_sort(
        bursts.begin(), bursts.end(),
        [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    emitting_ = true;
    cycleTime_ = 0.0f;
    emitCarry_ = 0.0f;
    nextBurst_ = 0;
}

void ParticleEmitter::Stop() {
    emitting_ = false;
}

void ParticleEmitter::Clear() {
    particles_.clear();
}

void ParticleEmitter::Emit(int count) {
    Spawn(count);
}

// ---- Simulation ----

void ParticleEmitter::Simulate(float dt) {
    if (dt < 0.0f) dt = 0.0f;
    // Moving before the births leaves newborn particles at the node with age 0 until the next
    // call.
    Move(dt);

    if (emitting_) {
        // Bursts and steady births for the part of the cycle this frame covers.
        float remaining = dt;
        // Each pass covers one stretch within a cycle. With duration 1, looping on, cycleTime_ 0.9
        // and dt 0.3, the first pass covers 0.1 and the second, in a new cycle, 0.2.
        while (emitting_) {
            const float cycleLeft = std::max(duration - cycleTime_, 0.0f);
            const float span = std::min(remaining, cycleLeft);
            const float end = cycleTime_ + span;
            // A burst timed exactly at the cycle's end still fires before the wrap; one timed
            // later than duration does not fire.
            while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= end) {
                Spawn(bursts[nextBurst_].count);
                ++nextBurst_;
            }
            // Fractions carry over between frames and cycles: at 10 per second and 0.02 s frames,
            // each frame owes 0.2, so a particle is born about every fifth frame.
            emitCarry_ += rateOverTime * span;
            const int births = static_cast<int>(emitCarry_);
            emitCarry_ -= static_cast<float>(births);
            Spawn(births);
            cycleTime_ = end;
            remaining -= span;
            if (cycleTime_ < duration) break;
            if (!looping) {
                emitting_ = false;
                break;
            }
            cycleTime_ = 0.0f;
            nextBurst_ = 0;
            // A zero duration uses up no time, so without this exit a looping emitter would stay
            // in the loop for good.
            if (remaining <= 0.0f || duration <= 0.0f) break;
        }
    }

    Report();
    // Checked after the reports, so a handler that calls Play keeps the node.
    if (stopAction == StopAction::Destroy && !isAlive()) scene().Destroy(nodeHandle());
}

void ParticleEmitter::Spawn(int count) {
    if (count <= 0) return;
    Node& n = node();
    const glm::vec3 origin = n.position();
    const glm::quat rot = n.rotation();
    Random& random = cosmetic ? scene().cosmeticRandom() : scene().random();
    // Equal slices of z cut equal areas from a sphere, so an even draw between this cosine and 1
    // favours no direction. An angle of 0 gives z = 1, straight ahead; 180 gives the whole sphere.
    const float cosSpread = std::cos(glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f)));
    for (int i = 0; i < count; ++i) {
        // Leaves before drawing, so skipped births use up no random numbers.
        if (static_cast<int>(particles_.size()) >= maxParticles) return;
        // Uniform over the spherical cap around forward.
        const float z = random.Range(cosSpread, 1.0f);
        const float phi = random.Range(0.0f, glm::two_pi<float>());
        // The floor at 0 keeps rounding from putting a negative number under the root.
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const glm::vec3 dir = rot * glm::vec3(r * std::cos(phi), r * std::sin(phi), z);
        Particle p;
        p.position = origin;
        p.velocity = dir * Draw(random, startSpeed);
        p.size = Draw(random, startSize);
        // Kept above zero because Move divides the age by it.
        p.lifetime = std::max(Draw(random, startLifetime), 1e-4f);
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleEmitter::Move(float dt) {
    PhysicsWorld* world = collide ? &scene().Get<PhysicsWorld>() : nullptr;
    const glm::vec3 fall = glm::vec3(0.0f, -9.81f, 0.0f) * gravityFactor;
    // Survivors slide down over the dead in the same list, which keeps their order.
    size_t kept = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity += fall * dt;
        const glm::vec3 step = p.velocity * dt;
        const float length = glm::length(step);
        RaycastHit hit;
        // A step of zero length has no direction to divide out, so it casts no ray.
        if (world && length > 0.0f &&
            world->Raycast(p.position, step / length, length, collisionMask, collideWithTriggers,
                           &hit)) {
            if (sendCollisionReports && hit.bodyNode &&
                std::find(hitNodes_.begin(), hitNodes_.end(), hit.bodyNode) == hitNodes_.end()) {
                hitNodes_.push_back(hit.bodyNode);
            }
            // The hit is already noted, so a particle that dies of it is still reported.
            p.age += lifetimeLoss * p.lifetime;
            if (p.age >= p.lifetime) continue;
            // Reflect off the surface, keeping `bounce` of the speed along the normal.
            const float vn = glm::dot(p.velocity, hit.normal);
            // With vn = -4 and bounce 0.5 this adds 6 along the normal, leaving 2 outwards; the
            // sideways speed is unchanged.
            p.velocity -= (1.0f + bounce) * vn * hit.normal;
            // The rest of the step is dropped, and the small lift starts the next ray off the
            // surface.
            p.position = hit.point + hit.normal * 1e-3f;
        } else {
            p.position += step;
        }
        const float t = p.age / p.lifetime;
        p.color = startColor + (endColor - startColor) * t;
        particles_[kept++] = p;
    }
    particles_.resize(kept);
}

void ParticleEmitter::Report() {
    if (hitNodes_.empty()) return;
    const NodeHandle self = nodeHandle();
    std::vector<NodeHandle> receivers;
    // Taken out first, so handlers cannot change the list being walked.
    receivers.swap(hitNodes_);
    for (const NodeHandle& receiver : receivers) {
        Node* n = receiver.get();
        if (!n || !n->activeInHierarchy()) continue;
        // Handlers may add or remove components, so the loop walks a copy of the ids and looks up
        // each one just before its call.
        const std::vector<SlotId> ids = n->componentIds();
        for (SlotId id : ids) {
            Component* c = scene().ResolveComponent(id);
            if (c && c->started()) c->OnParticleHit(self);
        }
    }
    receivers.clear();
    if (hitNodes_.empty()) hitNodes_.swap(receivers);  // keep the capacity
}

// ---- Lifecycle ----

void ParticleEmitter::Start() {
    scene().Get<PhysicsWorld>().Register(*this);
    registered_ = true;
    if (playOnStart) Play();
}

void ParticleEmitter::OnDestroy() {
    // An emitter destroyed before its Start has no registration to undo.
    if (!registered_) return;
    if (auto* world = scene().FindSystem<PhysicsWorld>()) world->Unregister(*this);
    registered_ = false;
}

void ParticleEmitter::Describe(Fields& f) {
    f("duration", duration);
    f("looping", looping);
    f("playOnStart", playOnStart);
    f("rateOverTime", rateOverTime);
    f("maxParticles", maxParticles);
    f("stopAction", stopAction);
    // Ranges go out as two-number lists, min first.
    f("startLifetime", std::vector<float>{startLifetime.min, startLifetime.max});
    f("startSpeed", std::vector<float>{startSpeed.min, startSpeed.max});
    f("startSize", std::vector<float>{startSize.min, startSize.max});
    f("spreadAngle", spreadAngle);
    f("gravityFactor", gravityFactor);
    f("startColor", startColor);
    f("endColor", endColor);
    f("cosmetic", cosmetic);
    f("collide", collide);
    f("collisionMask", collisionMask);
    f("collideWithTriggers", collideWithTriggers);
    f("bounce", bounce);
    f("lifetimeLoss", lifetimeLoss);
    f("sendCollisionReports", sendCollisionReports);
    f("isEmitting", emitting_);
    f("particleCount", particleCount());
    f("cycleTime", cycleTime_);
}

}  // namespace hk
