#pragma once
// Aims and fires every turret of the zombie-defence mode. A turret takes the nearest zombie below
// it within 10 units, turns its head and tilts its barrel towards it at 30 degrees per second, and
// fires an instant ray down the barrel once its interval has passed and the barrel points within
// 5 degrees of the zombie. Rays may punch through to a second zombie or burst into a blast; a
// beam shows the shot for 0.05 s. Each kill pays the match 5 credits.

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"

namespace hk {
class Node;
}  // namespace hk

namespace hk::zombies {

/// What a turret's kill pays the match.
inline constexpr int kCreditsPerKill = 5;
/// How far a turret reaches: from its root to a zombie's aim point, in world units.
inline constexpr float kTurretRange = 10.0f;
/// A zombie is aimed at this far above its feet.
inline constexpr float kZombieAimLift = 0.9f;

class GameController;
class Turret;
class ZombiesController;

class TurretsController : public Component {
public:
    HK_COMPONENT(TurretsController)

    // ---- Fields (in the order the game lists them) ----
    TemplateRef explosionTemplate;    // the blast of exploding shots
    TemplateRef bloodSplashTemplate;  // at every zombie hit
    Ref<GameController> gameController;

private:
    Ref<ZombiesController> zombiesController;
    std::vector<NodeHandle> turrets;  // every placed turret, in build order

public:
    // ---- Operations ----
    /// Starts with no turrets.
    void Start() override;
    /// Aims and fires every turret.
    void Update() override;
    /// The controller whose zombies the turrets shoot at (given by the match at its set-up).
    void SetZombiesController(Ref<ZombiesController> zc);
    /// A turret just built.
    void AddTurret(NodeHandle t);
    /// A turret being sold.
    void RemoveTurret(NodeHandle t);

    void Describe(Fields& f) override;

private:
    void AimAndFire(Node& turretNode, Turret& turret, std::vector<NodeHandle>& zombies, float dt);
    void Fire(Node& turretNode, Turret& turret, Node& barrel, std::vector<NodeHandle>& zombies);
    void DirectHit(Node& zombieNode, glm::vec3 point, const Turret& turret,
                   std::vector<NodeHandle>& zombies);
    void Blast(glm::vec3 centre, const Turret& turret, std::vector<NodeHandle>& zombies);
    void Kill(Node& zombieNode, std::vector<NodeHandle>& zombies);
    void SpawnEffect(const TemplateRef& effect, glm::vec3 position);
};

}  // namespace hk::zombies
