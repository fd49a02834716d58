#pragma once
// One spider of the siege: its health, the hits it takes (arrows, boiling oil, spear thrusts),
// its attack on a bowman and its death. It never moves itself: the spiders manager steers every
// live spider from one loop.

#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"
#include "platform/core/routine.h"

namespace hk {
class Animator;
class AudioSource;
class RigidBody;
class SphereCollider;
struct ContactReport;
}  // namespace hk

namespace hk::siege {

class PrincessGameController;
class UpgradeZone;

/// The child indexes from a spider's node down to its aim node. The template places these nodes
/// and nothing moves them afterwards (no animation curve, no game rule), so a spider notes at its
/// set-up how far its aim point can lie from it.
inline constexpr std::array<int, 3> kSpiderAimChain{1, 0, 0};

/// The node of a spider's body that bowmen aim at (down kSpiderAimChain), or none when its
/// template lacks it.
Node* SpiderAimNode(const Node& spider);

/// The point of a spider that bowmen aim at and markers follow: its aim node's, or the spider's
/// own position when a template lacks one.
glm::vec3 SpiderAimPoint(const Node& spider);

/// How far at most the aim node lies from the spider's origin in the spider's own frame, before
/// the spider's own scale: from the local poses down kSpiderAimChain (as far as it goes).
float SpiderAimChainReach(const Node& spider);

class Spider final : public Component {
public:
    HK_COMPONENT(Spider)
    Spider();

    // ---- Fields (in the order the game lists them) ----
    float speed = 0.0f;  // world units per second; 0 while an attack holds the spider still
    TemplateRef bloodSplashTemplate;
    float health = 0.0f;  // the template gives the kind's starting health; 0 once dead
    Ref<PrincessGameController> gameController;
    bool isAlive = false;
    bool canAttack = true;  // the template's value is the first one
    int side = 0;
    std::vector<glm::vec3> waypoints;  // the last one follows the princess
    glm::vec3 toOutsideAndUp{0.0f, 1.0f, 0.0f};
    int targetWayPointIndex = 0;

private:
    float maxHealth = 0.0f;  // the gold the spider is worth

public:
    Ref<RigidBody> rb;
    bool hasReachedPrincess = false;
    float timeSinceAttack = 0.0f;
    Ref<SphereCollider> sphereCollider;
    float aimChainReach = -1.0f;  // SpiderAimChainReach at set-up; below 0 before it
    // The manager's last steering, to pass over what would come out the same (a spider heading
    // straight on meets the same inputs frame after frame): the facing worked out from a
    // direction and up hint, and the world turn written with the parent's turn and the local
    // turn it gave. Compared bit for bit; not part of the spider's state.
    struct Steering {
        bool facingKnown = false;
        bool turnKnown = false;
        bool hadParent = false;
        glm::vec3 direction{0.0f};
        glm::vec3 up{0.0f};
        glm::quat facing{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat parentTurn{1.0f, 0.0f, 0.0f, 0.0f};
        glm::quat localTurn{1.0f, 0.0f, 0.0f, 0.0f};
    } steering;

private:
    Ref<Animator> animator;
    int targetIndex = 0;
    Ref<UpgradeZone> targetUpgradeZone;
    float normalSpeed = 0.0f;
    Ref<AudioSource> audioSource;
    Ref<AudioSource> deathAudioSource;

public:
    // ---- Operations ----
    /// Looks up the spider's parts and arms it.
    void Start() override;
    /// Arrow hits: the arrow sticks, a live spider takes its damage.
    void OnContactBegan(const ContactReport& contact) override;
    /// Boiling oil costs 0.5 health per frame of contact.
    void OnParticleHit(NodeHandle emitter) override;
    /// Takes damage (nothing once dead) and dies at 0.
    void ReceiveDamage(float damageValue, bool emitBlood);
    /// Kills the spider: it drops its marks, loses its shapes, falls and pays its starting health.
    void SpiderDeath();
    /// A spearman's thrust kills a live spider at once.
    void KilledBySpear();
    /// Starts an attack on bowman `tIndex` of zone `uz` (`t` is that bowman's node).
    void Attack(NodeHandle t, int tIndex, Ref<UpgradeZone> uz);
    /// The blow of the attack animation lands: the bowman dies and the spider walks on.
    void InflictDamage();
    /// Waits `delay` scaled seconds, then dies.
    Routine DelayedDeath(float delay);

    void Describe(Fields& f) override;

private:
    void SpawnBloodSplash(glm::vec3 position);
};

}  // namespace hk::siege
