/*
 * Runs a bowman in two phases chosen by isActive: a walk, during which Update returns early, and
 * then a shot timer that calls Shoot once ShotInterval has elapsed and a target is set. Shoot
 * spawns the arrow, gives it its velocity and ArrowDamage, and restarts the timer. Start caches
 * the components as references that may be empty, so they are checked at each use. DelayedRevival
 * works through isAlive, which Update reads: while it is false no shot is fired and the timer
 * stands still.
 */
#include "siege/defenders/bowman.h"

#include <glm/glm.hpp>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "platform/ui/animator.h"
#include "siege/defenders/arrow.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

namespace {
constexpr float kWalkSpeed = 2.0f;  // units per second to its spot
constexpr float kArrivedDistance = 0.00001f;
constexpr float kBaseShotsPerSecond = 1.5f;
constexpr float kShotsPerSecondPerLevel = 0.1f;
constexpr float kBaseFiringSpeed = 2.0f;  // the draw-and-release animations' speed at level 0
constexpr float kFiringSpeedPerLevel = 0.1f;
constexpr float kArrowSpeed = 200.0f;
constexpr float kDamagePerLevel = 0.25f;
constexpr float kBloodLift = 0.75f;
}  // namespace

// The rate grows by equal steps, not the interval: level 0 gives 1 / 1.5, about 0.67 s, and level
// 5 gives 1 / 2.0 = 0.5 s, so each further level saves less time than the one before.
float Bowman::ShotInterval(int fireRateLevel) {
    return 1.0f /
           (kBaseShotsPerSecond + kShotsPerSecondPerLevel * static_cast<float>(fireRateLevel));
}

// Level 4 deals 1 + 0.25 * 4 = 2, twice the damage of level 0.
float Bowman::ArrowDamage(int damageLevel) {
    return 1.0f + kDamagePerLevel * static_cast<float>(damageLevel);
}

// ---- Set-up ----

void Bowman::Start() {
    Node& self = node();
    audioSource = self.GetComponent<AudioSource>();
    archerAnimator = self.GetComponent<Animator>();
    if (Node* body = self.child(0).get()) bodyRenderer = body->GetComponent<Renderable>();
    if (Node* container = spidersContainer.get()) {
        spidersContainerOnThisSide = container->child(bowmanSide);
    }
    timeSinceLastLaunch = 0.0f;
}

// ---- Per frame ----

void Bowman::Update() {
    const float dt = DeltaTime();
    Node& self = node();

    // The shot timer does not run on this path, so the first shot comes a full interval after
    // arrival, about 0.67 s at level 0.
    if (!isActive) {
        self.SetPosition(MoveTowards(self.position(), targetPosition, kWalkSpeed * dt));
        if (glm::distance(self.position(), targetPosition) <= kArrivedDistance) {
            isActive = true;
            if (Animator* animator = archerAnimator.get()) animator->SetTrigger("NockArrow");
        }
        return;
    }

    // Set every frame, so a raised level shows at once. The speed goes from 2 at level 0 to 3 at
    // level 5, while the shots go from 1.5 to 2 per second.
    if (Animator* animator = archerAnimator.get()) {
        animator->SetFloat(
            "FiringSpeed",
            kBaseFiringSpeed *
                (1.0f + kFiringSpeedPerLevel * static_cast<float>(fireRateUpgradeLevel)));
    }
    // Start finds no side container if spidersContainer was not set by then, so the lookup is
    // repeated here until it succeeds.
    if (!spidersContainerOnThisSide) {
        if (Node* container = spidersContainer.get()) {
            spidersContainerOnThisSide = container->child(bowmanSide);
        }
    }
    Node* sideContainer = spidersContainerOnThisSide.get();
    if (!sideContainer || !isAlive) return;

    // Time also adds up without a target, so a bowman who has waited out the interval shoots in
    // the first frame he is given one.
    timeSinceLastLaunch += dt;
    Node* spider = target.get();
    if (sideContainer->childCount() < 1 ||
        timeSinceLastLaunch < ShotInterval(fireRateUpgradeLevel) || !spider) {
        return;
    }
    Shoot(*spider);
}

void Bowman::Shoot(Node& spider) {
    Node* aim = SpiderAimNode(spider);
    static bool reported = false;  // one line is enough to point at the template
    if (!aim && !reported) {
        reported = true;
        LogError("Bowman: spider \"" + spider.path() +
                 "\" has no aim node at child 1 -> 0 -> 0; aiming at its origin instead");
    }
    const glm::vec3 aimPoint = aim ? aim->position() : spider.position();
    Node* bow = bowTransform.get();
    const glm::vec3 start = bow ? bow->position() : node().position();
    const glm::vec3 direction = Normalized(aimPoint - start);

    if (arrowTemplate) {
        NodeHandle arrow =
            scene().Instantiate(arrowTemplate, start, LookRotation(direction, kForward));
        if (RigidBody* body = arrow->GetComponent<RigidBody>()) {
            body->SetVelocity(arrow->forward() * kArrowSpeed);
        }
        // Arrow::Start works out the trail's width and colour from damage, so the value has to be
        // in place before that runs.
        if (Arrow* a = arrow->GetComponent<Arrow>()) a->damage = ArrowDamage(damageUpgradeLevel);
    }

    // The release and the next draw are requested together; Update itself asks for a draw only
    // once, on arrival.
    if (Animator* animator = archerAnimator.get()) {
        animator->SetTrigger("FireArrow");
        animator->SetTrigger("NockArrow");
    }
    // Drawn even when there is no sound source, so the scene's random sequence does not depend on
    // having one.
    const float volume = scene().random().Range(0.8f, 1.0f);
    if (AudioSource* sound = audioSource.get()) {
        sound->SetVolume(volume);
        sound->Play();
    }
    // The frame's overshoot is dropped, so the real rate is a little below the level's.
    timeSinceLastLaunch = 0.0f;
}

// ---- Death ----

void Bowman::BowmanDeath() {
    Node& self = node();
    // The blood is not made a child of the bowman, so destroying his node below does not take it
    // along.
    if (bloodTemplate) {
        NodeHandle blood =
            scene().Instantiate(bloodTemplate, self.position() + self.up() * kBloodLift, kIdentity);
        const float pitch = scene().random().Range(0.9f, 1.1f);
        if (AudioSource* cry = blood->GetComponent<AudioSource>()) cry->SetPitch(pitch);
    }
    scene().Destroy(nodeHandle());
}

// Hides only the body's model; the node keeps its levels and target, and Update still runs but
// returns before the shot timer. The renderer is fetched again after the wait because it may have
// gone in the meantime.
Routine Bowman::DelayedRevival(float delay) {
    isAlive = false;
    if (Renderable* body = bodyRenderer.get()) body->visible = false;
    co_await WaitSeconds{delay};
    isAlive = true;
    if (Renderable* body = bodyRenderer.get()) body->visible = true;
}

void Bowman::Describe(Fields& f) {
    f("arrowTemplate", arrowTemplate);
    f("spidersContainer", spidersContainer);
    f("bowmanSide", bowmanSide);
    f("fireRateUpgradeLevel", fireRateUpgradeLevel);
    f("damageUpgradeLevel", damageUpgradeLevel);
    f("isActive", isActive);
    f("bloodTemplate", bloodTemplate);
    f("isAlive", isAlive);
    f("bowTransform", bowTransform);
    f("target", target);
    f("targetPosition", targetPosition);
    f("spidersContainerOnThisSide", spidersContainerOnThisSide);
    f("timeSinceLastLaunch", timeSinceLastLaunch);
    f("bodyRenderer", bodyRenderer);
    f("archerAnimator", archerAnimator);
    f("audioSource", audioSource);
}

}  // namespace hk::siege
