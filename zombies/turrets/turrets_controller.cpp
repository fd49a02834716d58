/*
 * Runs each listed turret once a frame: it ages the shot clock, clears an old beam, keeps or picks
 * a target, turns head and barrel, and fires when ready and lined up. A shot is resolved at once
 * by ray casts, which lead to direct hits or a blast, and both end in the same kill step. That
 * step works on the zombie list borrowed from the zombies controller, so a kill by one turret is
 * seen by the next in the same frame. The zombies controller must be set before anything here
 * moves.
 */
#include "zombies/turrets/turrets_controller.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "zombies/horde/zombie.h"
#include "zombies/horde/zombies_controller.h"
#include "zombies/match/game_controller.h"
#include "zombies/turrets/turret.h"

namespace hk::zombies {

namespace {

constexpr float kRangeSquared = kTurretRange * kTurretRange;  // to the aim point, squared
constexpr float kAimLift = kZombieAimLift;
constexpr float kTurnDegreesPerSecond = 30.0f;
constexpr float kFiringCone = 5.0f;  // degrees off the aim point within which the barrel fires
constexpr float kBeamSeconds = 0.05f;
constexpr float kMuzzleOffset = 0.7f;
constexpr float kMissLength = 100.0f;  // a beam that hits nothing is drawn this long
constexpr float kPunchStep = 0.2f;     // a punching ray goes on from just past its first hit
constexpr float kBlastRadius = 5.0f;
constexpr float kBlastForce = 400.0f;
constexpr float kBlastUpwards = 0.1f;

// The lifted point serves range, aiming and blast distance alike, so the three agree. A zombie
// standing at height 0 is aimed at 0.9 above it.
glm::vec3 AimPoint(const Node& zombie) {
    return zombie.position() + kWorldUp * kAimLift;
}

bool NamedZombie(const Node& n) {
    return std::string_view(n.name).find("Zombie") != std::string_view::npos;
}

// A zombie killed earlier in this frame is still in the scene until the frame ends; it is gone
// for the turrets already.
Node* Living(NodeHandle h) {
    Node* n = h.get();
    return n && !n->destroyPending() ? n : nullptr;
}

float DistanceSquared(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d);
}

}  // namespace

// ---- Set-up and the turret list ----

void TurretsController::Start() {
    turrets.clear();
}

void TurretsController::SetZombiesController(Ref<ZombiesController> zc) {
    zombiesController = zc;
}

// Add a turret once only: a second entry would be updated twice a frame, doubling both its shot
// clock and its turning speed.
void TurretsController::AddTurret(NodeHandle t) {
    turrets.push_back(t);
}

void TurretsController::RemoveTurret(NodeHandle t) {
    std::erase(turrets, t);
}

// ---- Aiming and firing ----

void TurretsController::Update() {
    ZombiesController* zc = zombiesController.get();
    if (!zc) return;
    // A reference, not a copy: Kill erases from this same list while the frame's remaining turrets
    // still use it.
    std::vector<NodeHandle>& zombies = zc->GetZombies();
    const float dt = DeltaTime();
    // By index, the count read again each time: a kill may reach back into the scene.
    for (size_t k = 0; k < turrets.size(); ++k) {
        Node* turretNode = turrets[k].get();
        // A turret whose node is gone is passed over but stays listed until RemoveTurret is
        // called.
        if (!turretNode) continue;
        Turret* turret = turretNode->GetComponent<Turret>();
        if (!turret) continue;
        AimAndFire(*turretNode, *turret, zombies, dt);
    }
}

void TurretsController::AimAndFire(Node& turretNode, Turret& turret,
                                   std::vector<NodeHandle>& zombies, float dt) {
    turret.timeSinceLastShot += dt;

    LineStrip* beam = turretNode.GetComponent<LineStrip>();
    // This comes before the early returns below, so a beam also fades when there is nothing left
    // to shoot at. The test on z skips beams that are already collapsed.
    if (beam && turret.timeSinceLastShot >= kBeamSeconds && beam->GetPosition(1).z != 0.0f) {
        beam->SetPosition(0, glm::vec3(0.0f));
        beam->SetPosition(1, glm::vec3(0.0f));
    }

    const glm::vec3 self = turretNode.position();
    Node* target = Living(turret.target);
    float s = target ? DistanceSquared(self, AimPoint(*target)) : 0.0f;

    // A living target in range is kept even if another zombie comes nearer. With no target s is 0,
    // which would pass for in range, hence the second test.
    if (s > kRangeSquared || !target) {
        // The nearest zombie below the turret; an equally near later one does not replace it.
        Node* best = nullptr;
        float bestSquared = std::numeric_limits<float>::infinity();
        for (const NodeHandle& h : zombies) {
            Node* z = Living(h);
            // Compares the feet, not the aim point, with the turret's own height, and only when a
            // target is chosen.
            if (!z || !(z->position().y < self.y)) continue;
            const float d = DistanceSquared(AimPoint(*z), self);
            if (d < bestSquared) {
                best = z;
                bestSquared = d;
            }
        }
        // The range is tested on the nearest alone: at distance 12 it gives 144 against 100, and
        // all others are at least as far. The old target then stays stored and is taken up again
        // if it comes back into range.
        if (best && bestSquared <= kRangeSquared) {
            turret.target = best->handle();
            target = best;
            s = bestSquared;
        }
    }
    if (s > kRangeSquared || !target) return;

    Node* head = turretNode.childCount() > 0 ? turretNode.child(0).get() : nullptr;
    Node* barrel = head && head->childCount() > 0 ? head->child(0).get() : nullptr;
    if (!head || !barrel) return;
    const glm::vec3 aim = AimPoint(*target);
    // The most either joint may turn this frame: a step of 0.02 s allows 0.6 degrees.
    const float maxTurn = kTurnDegreesPerSecond * dt;

    // The head turns about its own up axis only.
    {
        const glm::vec3 at = head->position();
        const glm::vec3 axis = head->up();
        const glm::vec3 onPlane = ClosestPointOnPlane(at, axis, aim);
        head->SetRotation(
            RotateTowards(head->rotation(), LookRotation(onPlane - at, axis), maxTurn));
        // The world-space turn can leave some pitch or roll in the local rotation; keeping only
        // the yaw holds the head upright on its mount.
        const float turn = QuatToEuler(head->localRotation()).y;
        head->SetLocalRotation(EulerToQuat(glm::vec3(0.0f, turn, 0.0f)));
    }
    // The barrel tilts about its own right axis only.
    {
        // Read after the head has turned, because the barrel is its child and moves with it.
        const glm::vec3 at = barrel->position();
        const glm::vec3 onPlane = ClosestPointOnPlane(at, barrel->right(), aim);
        barrel->SetRotation(
            RotateTowards(barrel->rotation(), LookRotation(onPlane - at, barrel->up()), maxTurn));
        const float tilt = QuatToEuler(barrel->localRotation()).x;
        barrel->SetLocalRotation(EulerToQuat(glm::vec3(tilt, 0.0f, 0.0f)));
    }

    // A fireRate of 2 means 0.5 s between shots. The clock also runs while the turret is idle or
    // still turning, so a rested turret fires as soon as it lines up.
    const bool ready = turret.timeSinceLastShot >= 1.0f / turret.fireRate;
    if (ready && Angle(barrel->forward(), aim - barrel->position()) < kFiringCone) {
        Fire(turretNode, turret, *barrel, zombies);
    }
}

void TurretsController::Fire(Node& turretNode, Turret& turret, Node& barrel,
                             std::vector<NodeHandle>& zombies) {
    PhysicsWorld& physics = scene().Get<PhysicsWorld>();
    const glm::vec3 from = barrel.position();
    const glm::vec3 forward = barrel.forward();
    LineStrip* beam = turretNode.GetComponent<LineStrip>();
    if (beam) beam->SetPosition(0, from + kMuzzleOffset * forward);

    RaycastHit first;
    // The ray follows the barrel, not the line to the target, so within the firing cone it may
    // strike something else or nothing.
    if (!physics.Raycast(from, forward, &first)) {
        if (beam) beam->SetPosition(1, from + kMissLength * forward);
    } else {
        glm::vec3 end = first.point;
        if (turret.punchThrough) {
            RaycastHit second;
            // Starting 0.2 beyond the first hit keeps the ray from stopping at that same point.
            // There is no third cast, so a punching shot strikes two things at most.
            if (physics.Raycast(first.point + kPunchStep * forward, forward, &second)) {
                end = second.point;
                if (Node* n = second.node.get(); n && NamedZombie(*n)) {
                    DirectHit(*n, second.point, turret, zombies);
                }
            } else {
                end = from + kMissLength * forward;
            }
        }
        if (beam) beam->SetPosition(1, end);

        // An exploding shot bursts on whatever it hits first, ground included, and its first
        // victim takes the blast's damage instead of a direct hit.
        if (turret.explosion) {
            Blast(first.point, turret, zombies);
        } else if (Node* n = first.node.get(); n && NamedZombie(*n)) {
            DirectHit(*n, first.point, turret, zombies);
        }
    }
    // A miss uses up the interval too, and time waited beyond it is not carried over to the next
    // shot.
    turret.timeSinceLastShot = 0.0f;
}

void TurretsController::DirectHit(Node& zombieNode, glm::vec3 point, const Turret& turret,
                                  std::vector<NodeHandle>& zombies) {
    if (zombieNode.destroyPending()) return;  // killed already in this frame
    SpawnEffect(bloodSplashTemplate, point);
    Zombie* zombie = zombieNode.GetComponent<Zombie>();
    if (!zombie) return;
    zombie->health -= turret.HitDamage();
    if (zombie->health <= 0.0f) Kill(zombieNode, zombies);
}

void TurretsController::Blast(glm::vec3 centre, const Turret& turret,
                              std::vector<NodeHandle>& zombies) {
    SpawnEffect(explosionTemplate, centre);
    PhysicsWorld& physics = scene().Get<PhysicsWorld>();
    const std::vector<Ref<Collider>> caught = physics.OverlapSphere(centre, kBlastRadius);
    for (const Ref<Collider>& shape : caught) {
        Collider* c = shape.get();
        if (!c) continue;
        Node& n = c->node();
        if (!NamedZombie(n) || n.destroyPending()) continue;
        const glm::vec3 aim = AimPoint(n);
        // Measured to the aim point, so a blast at a zombie's feet is already 0.9 away and deals
        // 82% of the hit damage.
        const float r = glm::distance(aim, centre);
        SpawnEffect(bloodSplashTemplate, aim);
        Zombie* zombie = n.GetComponent<Zombie>();
        if (!zombie) continue;
        // A zombie can reach into the sphere with its aim point beyond the radius; the fall-off
        // stops at nothing there rather than turning into healing.
        const float falloff = std::max(0.0f, (kBlastRadius - r) / kBlastRadius);
        // At distance 2 the fall-off is (5 - 2) / 5 = 0.6, so a hit worth 10 takes 6 health.
        zombie->health -= turret.HitDamage() * falloff;
        if (zombie->health <= 0.0f) {
            // Only survivors are pushed by the explosion force.
            Kill(n, zombies);
        } else if (RigidBody* body = n.GetComponent<RigidBody>()) {
            body->AddExplosionForce(kBlastForce, centre, kBlastRadius, kBlastUpwards);
        }
    }
}

// Each call pays out credits, so both callers first turn away zombies already marked for
// destruction. The handle is taken before the zombie is removed.
void TurretsController::Kill(Node& zombieNode, std::vector<NodeHandle>& zombies) {
    const NodeHandle h = zombieNode.handle();
    std::erase(zombies, h);
    if (ZombiesController* zc = zombiesController.get()) zc->RemoveZombie(h);
    if (GameController* match = gameController.get()) match->AddCredits(kCreditsPerKill);
}

void TurretsController::SpawnEffect(const TemplateRef& effect, glm::vec3 position) {
    // An effect with no template set is left out, and the hit still counts.
    if (effect) scene().Instantiate(effect, position, kIdentity);
}

void TurretsController::Describe(Fields& f) {
    f("explosionTemplate", explosionTemplate);
    f("bloodSplashTemplate", bloodSplashTemplate);
    f("gameController", gameController);
    f("zombiesController", zombiesController);
    f("turrets", turrets);
}

}  // namespace hk::zombies
