/*
 * Turns hits into lost health, and the loss of the last health into a falling body and a payment
 * to the match controller. Arrow and oil hits run through ReceiveDamage, while a spear thrust and
 * the delayed death go straight to SpiderDeath. Attack only starts the blow: it stops the spider
 * and sets off the animation, whose event later calls InflictDamage to finish it. Start has to run
 * before hits count properly, since it notes the starting health and looks up the parts that the
 * other methods use. Those parts are held as Refs and tested at each use, so a spider without a
 * sound or an animator still fights and dies.
 */
#include "siege/spiders/spider.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/physics/physics.h"
#include "platform/ui/animator.h"

#include "siege/defenders/arrow.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/match/princess_game_controller.h"

namespace hk::siege {

namespace {
// A plain, case-sensitive substring test, so a node name with something added, such as "Arrow 12",
// still matches.
bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
}  // namespace

Node* SpiderAimNode(const Node& spider) {
    Node* aim = nullptr;
    // `at` carries the walk from one level to the next: child 1 of the spider, then child 0 of
    // that, then child 0 again. A gap at any level ends it with null, never with a node part of
    // the way down.
    for (const Node* at = &spider; const int index : kSpiderAimChain) {
        aim = at->child(index).get();
        if (!aim) return nullptr;
        at = aim;
    }
    return aim;
}

glm::vec3 SpiderAimPoint(const Node& spider) {
    const Node* aim = SpiderAimNode(spider);
    return aim ? aim->position() : spider.position();
}

float SpiderAimChainReach(const Node& spider) {
    // Adds up the longest the chain could be if its links lay in one line. Each offset is
    // stretched by the scales of the nodes above it, taking the largest axis so that no rotation
    // can exceed the result. Offsets of length 2 and 1 with a scale of 3 on the first node give 2
    // + 3 * 1 = 5.
    float reach = 0.0f, stretch = 1.0f;
    const Node* n = &spider;
    for (const int index : kSpiderAimChain) {
        n = n->child(index).get();
        if (!n) break;
        reach += stretch * glm::length(n->localPosition());
        stretch *= std::max({std::abs(n->localScale().x), std::abs(n->localScale().y),
                             std::abs(n->localScale().z)});
    }
    return reach;
}

Spider::Spider() {
    // The attack clips raise this event at the frame where the blow lands.
    Bind("InflictDamage", [this] { InflictDamage(); });
}

// ---- Set-up ----

void Spider::Start() {
    hasReachedPrincess = false;
    Node& self = node();
    animator = self.GetComponent<Animator>();
    sphereCollider = self.GetComponent<SphereCollider>();
    audioSource = self.GetComponent<AudioSource>();
    rb = self.GetComponent<RigidBody>();
    if (Node* deathSoundNode = self.child(2).get()) {
        deathAudioSource = deathSoundNode->GetComponent<AudioSource>();
    }
    // Taken before any damage, because SpiderDeath pays out this amount after health has dropped
    // to 0.
    maxHealth = health;
    aimChainReach = SpiderAimChainReach(self);
    isAlive = true;
    targetWayPointIndex = 0;
}

// ---- Hits ----

void Spider::OnContactBegan(const ContactReport& contact) {
    Node* other = contact.other.get();
    if (!other || !Contains(other->name, "Arrow")) return;
    // An arrow whose shape is off is already stuck in a spider that it reached in this same step
    // (spiders on top of each other): it hurts once.
    Collider* arrowShape = other->GetComponent<Collider>();
    if (arrowShape && !arrowShape->enabled) return;
    const bool wasAlive = isAlive;
    // Dead spiders bleed here too. A live one gets a second splash at its own position from
    // ReceiveDamage.
    SpawnBloodSplash(contact.points.empty() ? other->position() : contact.points.front().point);

    // The arrow stays stuck where it hit and travels with the spider. Body and shape go at the
    // frame's end; until then they hold still and touch nothing, should more steps follow.
    if (RigidBody* arrowBody = other->GetComponent<RigidBody>()) {
        arrowBody->isKinematic = true;
        scene().Destroy(arrowBody->handle());
    }
    if (arrowShape) {
        arrowShape->enabled = false;
        scene().Destroy(arrowShape->handle());
    }
    other->SetParent(nodeHandle(), true);
    Arrow* arrow = other->GetComponent<Arrow>();
    if (!arrow) return;
    arrow->StopTrail();

    if (wasAlive) {
        // The damage is read from the arrow before the component is handed over for destruction.
        // This call may already kill the spider, and the hit sound below still plays.
        ReceiveDamage(arrow->damage, true);
        scene().Destroy(arrow->handle());
        const float volume = scene().random().Range(0.5f, 1.0f);
        if (AudioSource* hit = audioSource.get()) {
            hit->SetVolume(volume);
            hit->Play();
        }
    } else {
        scene().Destroy(arrow->handle());
    }
}

void Spider::OnParticleHit(NodeHandle emitter) {
    Node* e = emitter.get();
    if (!e || !Contains(e->name, "BoilingOil")) return;
    // With 1.5 health left, the third call brings it to 0 and kills. No blood is asked for, since
    // this can come frame after frame.
    if (health > 0.0f) ReceiveDamage(0.5f, false);
}

void Spider::ReceiveDamage(float damageValue, bool emitBlood) {
    // Written as a negated test so that a NaN health is turned away as well.
    if (!(health > 0.0f)) return;
    if (emitBlood) SpawnBloodSplash(node().position());
    health -= damageValue;
    if (health <= 0.0f) SpiderDeath();
}

void Spider::KilledBySpear() {
    if (!isAlive) return;
    SpawnBloodSplash(node().position());
    SpiderDeath();
}

// ---- Death ----

void Spider::SpiderDeath() {
    Node& self = node();
    if (PrincessGameController* controller = gameController.get()) {
        controller->RemoveSpiderFromTargets(nodeHandle(), side);
    }

    // Sets an overshoot back to 0 (3 health less 5 damage would leave -2). After a spear thrust
    // health is still positive here, and clearing it is what makes ReceiveDamage ignore later
    // hits.
    health = 0.0f;
    isAlive = false;
    if (Animator* a = animator.get()) a->SetBool("isDead", true);

    // From the end of this frame the body collides with nothing.
    if (CapsuleCollider* capsule = self.GetComponent<CapsuleCollider>()) {
        scene().Destroy(capsule->handle());
    }
    if (SphereCollider* sphere = sphereCollider.get()) scene().Destroy(sphere->handle());

    // Let go of the wall: a push along the spider's up tips it away and gravity takes it.
    if (RigidBody* body = rb.get()) {
        // Speed is cleared and the body released before the push, so the fall starts from rest. On
        // a wall the spider's up is level, so a push applied 0.1 above the body's position also
        // turns it; on flat ground the two line up and it only lifts.
        body->SetVelocity(glm::vec3(0.0f));
        body->isKinematic = false;
        body->useGravity = true;
        body->AddForceAtPosition(50.0f * self.up(), body->position() + 0.1f * kWorldUp);
    }

    Random& random = scene().random();
    if (random.Value() > 0.5f) {
        // Volume and pitch are drawn whether or not there is a source to play them, so a missing
        // sound does not shift the random numbers that follow.
        const float volume = random.Range(0.5f, 1.0f);
        const float pitch = random.Range(0.4f, 0.6f);
        if (AudioSource* death = deathAudioSource.get()) {
            death->SetVolume(volume);
            death->SetPitch(pitch);
            death->Play();
        }
    }

    if (PrincessGameController* controller = gameController.get()) {
        // Halves go to the even neighbour: a starting health of 2.5 pays 2, and 3.5 pays 4.
        controller->SpiderDied(RoundHalfEven(maxHealth));
    }
}

Routine Spider::DelayedDeath(float delay) {
    co_await WaitSeconds{delay};
    SpiderDeath();
}

// ---- Attack ----

void Spider::Attack(NodeHandle t, int tIndex, Ref<UpgradeZone> uz) {
    (void)t;  // the bowman's node is not needed once its zone and index are known
    targetIndex = tIndex;
    targetUpgradeZone = uz;
    const int attackType = scene().random().Range(1, 3);  // 1 or 2
    if (Animator* a = animator.get()) {
        // The type goes in before the trigger, so that it is already set when the animator reacts.
        a->SetInteger("AttackType", attackType);
        a->SetTrigger("Attack");
    }
    // Starts the cool-down that the manager counts in its movement pass. It runs from this moment,
    // not from the landing of the blow.
    canAttack = false;
    normalSpeed = speed;
    speed = 0.0f;
}

void Spider::InflictDamage() {
    // If the zone has gone in the meantime nobody is killed, but the spider still gets its speed
    // back.
    if (UpgradeZone* zone = targetUpgradeZone.get()) zone->KillBowman(targetIndex);
    speed = normalSpeed;
}

// ---- Helpers ----

void Spider::SpawnBloodSplash(glm::vec3 position) {
    if (bloodSplashTemplate) scene().Instantiate(bloodSplashTemplate, position, kIdentity);
}

// aimChainReach is left out because Start works it out again from the template's nodes, and
// steering because it is only a memo of the manager's last results.
void Spider::Describe(Fields& f) {
    f("speed", speed);
    f("bloodSplashTemplate", bloodSplashTemplate);
    f("health", health);
    f("gameController", gameController);
    f("isAlive", isAlive);
    f("canAttack", canAttack);
    f("side", side);
    f("waypoints", waypoints);
    f("toOutsideAndUp", toOutsideAndUp);
    f("targetWayPointIndex", targetWayPointIndex);
    f("maxHealth", maxHealth);
    f("rb", rb);
    f("hasReachedPrincess", hasReachedPrincess);
    f("timeSinceAttack", timeSinceAttack);
    f("sphereCollider", sphereCollider);
    f("animator", animator);
    f("targetIndex", targetIndex);
    f("targetUpgradeZone", targetUpgradeZone);
    f("normalSpeed", normalSpeed);
    f("audioSource", audioSource);
    f("deathAudioSource", deathAudioSource);
}

}  // namespace hk::siege
