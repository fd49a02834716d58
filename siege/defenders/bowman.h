#pragma once
// An archer on an upgrade zone. The zone gives it its side, its two upgrade levels and the spot
// where it stands, and every frame the spider to shoot (the first one marked on its side, or
// none). It walks to its spot, then shoots arrows at that spider as fast as its fire-rate level
// allows, each arrow with the damage of its damage level.
//
// Template layout: the root carries the Bowman, its animator ("FiringSpeed", triggers
// "NockArrow", "FireArrow", "Idle") and the bow's sound source; child 0 is the body's model;
// `bowTransform` is the node arrows start from.

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"
#include "platform/core/routine.h"

namespace hk {
class Animator;
class AudioSource;
class Renderable;
}  // namespace hk

namespace hk::siege {

class Bowman final : public Component {
public:
    HK_COMPONENT(Bowman)

    // ---- Fields (in the order the game lists them) ----
    TemplateRef arrowTemplate;
    NodeHandle spidersContainer;  // set by the zone
    int bowmanSide = 0;           // set by the zone
    int fireRateUpgradeLevel = 0;
    int damageUpgradeLevel = 0;
    bool isActive = false;  // false while walking to its spot
    TemplateRef bloodTemplate;
    bool isAlive = true;  // shoots and can be attacked only while true
    NodeHandle bowTransform;
    NodeHandle target;               // the spider to shoot at, or none; set by the zone
    glm::vec3 targetPosition{0.0f};  // its spot on the zone; set by the zone

private:
    NodeHandle spidersContainerOnThisSide;
    float timeSinceLastLaunch = 0.0f;
    Ref<Renderable> bodyRenderer;
    Ref<Animator> archerAnimator;
    Ref<AudioSource> audioSource;

public:
    // ---- Operations ----
    /// Finds its sound, animator, body renderer and side container.
    void Start() override;
    /// Walks to its spot; once there, shoots at the target when the shot interval has passed.
    void Update() override;
    /// Leaves a blood effect and destroys the bowman's node.
    void BowmanDeath();
    /// Out of the fight and hidden for `delay` scaled seconds, then back.
    Routine DelayedRevival(float delay);

    /// Seconds between two shots at a fire-rate level.
    static float ShotInterval(int fireRateLevel);
    /// The damage of an arrow at a damage level.
    static float ArrowDamage(int damageLevel);

    void Describe(Fields& f) override;

private:
    void Shoot(Node& spider);
};

}  // namespace hk::siege
