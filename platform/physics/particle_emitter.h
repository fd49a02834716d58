#pragma once
// Particle effects (splashes, sparks, smoke, beams): particles born at the node, flying out in a
// cone around its forward direction, ageing, falling, fading and optionally colliding with the
// physics world's shapes. Simulated in the physics phase in scaled time, with the scene's random
// draws, so a run with the same seed plays the same.
//
// Collisions: each frame, each node hit by this emitter's particles gets at most one
// OnParticleHit naming the emitter's node. The node that receives it is the owning body's node of
// the shape hit (the shape's own node when it has no body).

#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/layers.h"

namespace hk {

/// A float drawn uniformly from [min, max] (both ends included); a single value sets both.
struct FloatRange {
    float min = 0.0f;
    float max = 0.0f;
    FloatRange() = default;
    FloatRange(float v) : min(v), max(v) {}  // NOLINT: a constant is the common case
    FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

/// `count` particles at once, `time` seconds into each emission cycle.
struct ParticleBurst {
    float time = 0.0f;
    int count = 10;
};

/// What happens to the emitter's node once it has emitted all and every particle has died.
enum class StopAction { None, Destroy };

/// One live particle, as the renderer reads it.
struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float size = 0.1f;
    glm::vec4 color{1.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
};

class ParticleEmitter final : public Component {
public:
    HK_COMPONENT(ParticleEmitter)

    // ---- Emission ----
    float duration = 1.0f;              // seconds of one emission cycle
    bool looping = false;               // cycles again and again (never stops by itself)
    bool playOnStart = true;            // starts emitting with its set-up call
    float rateOverTime = 10.0f;         // particles per second while emitting
    std::vector<ParticleBurst> bursts;  // put in time order by Play
    int maxParticles = 1000;            // births beyond this many live particles are skipped
    StopAction stopAction = StopAction::None;
    bool cosmetic = false;  // for looks only: draws from the scene's cosmetic generator

    // ---- Each particle at birth, and over its life ----
    FloatRange startLifetime{1.0f};
    FloatRange startSpeed{5.0f};
    FloatRange startSize{0.1f};
    float spreadAngle = 25.0f;   // degrees between the node's forward and the cone's edge
    float gravityFactor = 0.0f;  // 1 = falls like a body
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};  // colour blends from start to end over its life

    // ---- Collision with the physics world ----
    bool collide = false;
    uint32_t collisionMask = kAllLayers;  // layers of the shapes particles collide with
    bool collideWithTriggers = false;
    float bounce = 0.0f;        // share of the speed kept along the normal after a hit
    float lifetimeLoss = 1.0f;  // share of its lifetime a particle loses per hit (1 = dies)
    bool sendCollisionReports = true;

    /// Starts a new emission cycle (keeps the live particles).
    void Play();
    /// Stops emitting; live particles fly on until they die.
    void Stop();
    /// Drops every live particle at once.
    void Clear();
    /// Emits `count` particles now, whether playing or not.
    void Emit(int count);
    bool isEmitting() const { return emitting_; }
    /// Emitting, or with particles alive.
    bool isAlive() const { return emitting_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    /// The live particles (world space), oldest first.
    std::span<const Particle> particles() const { return particles_; }

    /// Advances by `dt` scaled seconds: births, motion, collisions, deaths, reports.
    /// The physics world calls it once per frame; tests may call it directly.
    void Simulate(float dt);

    void Start() override;
    void OnDestroy() override;
    void Describe(Fields& f) override;

private:
    void Spawn(int count);
    void Move(float dt);
    void Report();

    std::vector<Particle> particles_;
    std::vector<NodeHandle> hitNodes_;  // receivers hit this frame, reported once each
    float cycleTime_ = 0.0f;            // seconds into the current cycle
    float emitCarry_ = 0.0f;            // fractional births owed by rateOverTime
    size_t nextBurst_ = 0;              // first burst of this cycle not fired yet
    bool emitting_ = false;
    bool registered_ = false;
};

}  // namespace hk
