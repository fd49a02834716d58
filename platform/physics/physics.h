#pragma once
// Subsystem physics: the physics world on Bullet, bodies, shapes, exact shape queries and
// particle emitters. It may use core only.
//
// The scene's physics world (scene.Get<PhysicsWorld>()): rigid bodies and collision shapes,
// stepped at a fixed 0.02 s of scaled time in the frame's physics phase, with contact, trigger
// and particle reports after each step, and ray and sphere queries that see the nodes' current
// poses. Gravity is (0, -9.81, 0).
//
// Reports, delivered to every component on the receiving node (inactive nodes get none):
//   OnContactBegan   two non-trigger shapes start touching and at least one body is dynamic; both
//                    bodies' nodes get one, naming the other. A pair that stays in contact reports
//                    once; after separating it reports again on its next touch.
//   OnTriggerEntered a shape of a body starts overlapping a trigger shape; the body's node gets it.
//   OnParticleHit    see ParticleEmitter.
// Reports go to components that have had their set-up call.
//
// Queries see every node where it stands now: a node moved, turned, reparented, switched off or
// put on another layer since the last step is brought up to date before the query answers.
// Changed shape fields (radius, enabled, ...) are picked up at the next frame phase, at the next
// step, or at once with SyncTransforms(). A query brings up only what its layer mask lets it see
// (the rest waits for a query that sees it, or for the step).

#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace hk {

class ParticleEmitter;

/// One point of a contact, in world space.
struct ContactPoint {
    glm::vec3 point{0.0f};    // between the two surfaces
    glm::vec3 normal{0.0f};   // unit, from the other body towards the receiving one
    float separation = 0.0f;  // negative while the shapes overlap
};

/// Two non-trigger shapes started touching.
struct ContactReport {
    NodeHandle other;                  // the other body's node (the shape's node for scenery)
    Ref<RigidBody> otherBody;          // none for static scenery
    Ref<Collider> otherCollider;       // the other body's shape that was touched
    Ref<Collider> collider;            // the receiving body's own shape
    std::vector<ContactPoint> points;  // at least one
};

/// A shape of the receiving body started overlapping a trigger shape.
struct TriggerReport {
    Ref<Collider> trigger;   // the trigger shape
    NodeHandle triggerNode;  // its node (read its tag from here)
    Ref<Collider> collider;  // the receiving body's shape that entered
};

/// The nearest hit of a ray.
struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // unit, facing the ray's origin
    float distance = 0.0f;   // from the origin along the ray
    Ref<Collider> collider;
    NodeHandle node;           // the shape's node
    NodeHandle bodyNode;       // the owning body's node, or the shape's node when it has none
    Ref<RigidBody> rigidbody;  // the owning body, or none
};

/// A ray length without limit.
inline constexpr float kUnlimited = std::numeric_limits<float>::infinity();

/// Counters of the last physics phase, for tests and the benchmark.
struct PhysicsStats {
    int steps = 0;                   // fixed steps taken in the last phase
    int bodies = 0;                  // registered bodies
    int shapes = 0;                  // registered shapes (in the world or not)
    int touchingPairs = 0;           // pairs in contact after the last step
    int triggerPairs = 0;            // trigger overlaps after the last step
    int reports = 0;                 // contact and trigger reports handed out in the last phase
    double simulationSeconds = 0.0;  // spent inside the simulation library's own step
};

class PhysicsWorld final : public SceneSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    float fixedTimeStep = 0.02f;  // scaled seconds per step
    int maxStepsPerFrame = 8;     // time beyond this is dropped, so a slow frame never snowballs
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    // ---- Queries ----
    /// The nearest shape hit by the ray from `origin` along `direction` within `maxDistance`
    /// (kUnlimited = no limit), among the shapes whose node layer is in `layerMask`; trigger
    /// shapes count only with `hitTriggers`. A shape that contains the origin is not hit.
    /// Without `hit` to fill, the search ends at the first shape hit (the answer is the same).
    bool Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance = kUnlimited,
                 uint32_t layerMask = kAllLayers, bool hitTriggers = true,
                 RaycastHit* hit = nullptr);
    /// Same, filling `hit`.
    bool Raycast(glm::vec3 origin, glm::vec3 direction, RaycastHit* hit,
                 float maxDistance = kUnlimited, uint32_t layerMask = kAllLayers,
                 bool hitTriggers = true) {
        return Raycast(origin, direction, maxDistance, layerMask, hitTriggers, hit);
    }
    /// Every enabled shape that overlaps the sphere (exact shapes, not their bounds), in the order
    /// the shapes entered the world.
    std::vector<Ref<Collider>> OverlapSphere(glm::vec3 centre, float radius,
                                             uint32_t layerMask = kAllLayers,
                                             bool hitTriggers = true);
    /// Brings every shape up to its node's current pose and fields now (queries do it themselves).
    void SyncTransforms();

    // ---- Stepping ----
    /// Advances by `scaledDt`: fixed steps with their reports, then the particle emitters.
    void PhysicsPhase(float scaledDt) override;
    void OnAttach() override;
    void BeginFrame() override;
    void AnimationPhase(float scaledDt, float unscaledDt) override;
    void EndOfFrame() override;
    /// Counters and timings of the last phase.
    const PhysicsStats& stats() const { return stats_; }

    // ---- Registration (called by the components themselves) ----
    void Register(RigidBody& body);
    void Unregister(RigidBody& body);
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(ParticleEmitter& emitter);
    void Unregister(ParticleEmitter& emitter);

    // ---- Body access for RigidBody ----
    glm::vec3 BodyVelocity(const RigidBody& body) const;
    glm::vec3 BodyAngularVelocity(const RigidBody& body) const;
    glm::vec3 BodyPosition(const RigidBody& body) const;
    glm::quat BodyRotation(const RigidBody& body) const;
    /// The point forces turn the body about (its centre of mass), in world space.
    glm::vec3 BodyCentre(const RigidBody& body) const;
    /// The point of the body's shapes nearest to `point` (its position when it has none).
    glm::vec3 ClosestPointOnBody(const RigidBody& body, glm::vec3 point);
    /// The point of the shape nearest to `point` (the point itself when inside).
    glm::vec3 ClosestPointOn(const Collider& collider, glm::vec3 point);
    /// The body that owns the shape (registered or not), or none.
    RigidBody* OwnerOf(const Collider& collider) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    PhysicsStats stats_;
};

}  // namespace hk
