/*
 * Aims and launches in one pass of Update: it scans the side's container for the nearest child,
 * turns the bow one step towards it, then tests the angle left after that step and the reload
 * timer. The target is chosen afresh each frame and not stored, so the bow can swing to a nearer
 * spider halfway through a turn. Range is measured from the crossbow's node, but the aim from the
 * bow's own position.
 */
#include "siege/defenders/crossbow.h"

#include <limits>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"

namespace hk::siege {

namespace {
constexpr float kIdleGrey = 0.25f;
constexpr float kRangeSquared = 1000.0f;  // about 31.6 units
constexpr float kTurnDegreesPerSecond = 45.0f;
constexpr float kAimedDegrees = 5.0f;
constexpr float kLaunchLift = 0.75f;  // along the crossbow's up, from its node
constexpr float kBoltSpeed = 20.0f;
}  // namespace

void Crossbow::Start() {
    if (Node* container = spidersContainer.get()) {
        // Looked up only here, so spidersContainer has to be set before Start; without a side
        // container Update returns before it looks for a target.
        spidersContainerOnThisSide = container->child(crossbowSide);
    }
    isActive = true;
    timeSinceLastLaunch = 0.0f;
    timeSinceActivation = 0.0f;
    SetBowColor(kIdleGrey);
}

void Crossbow::Update() {
    if (!isActive) return;
    if (timeSinceActivation == 0.0f) SetBowColor(1.0f);
    if (timeSinceActivation >= activeTime) {
        timeSinceActivation = 0.0f;
        isActive = false;
        SetBowColor(kIdleGrey);
    }
    // Reloading goes on with no spider about, so a bow that has waited out the interval can launch
    // as soon as it is aimed.
    timeSinceLastLaunch += DeltaTime();

    Node* sideContainer = spidersContainerOnThisSide.get();
    if (!sideContainer || sideContainer->childCount() == 0) return;

    // The nearest spider in range, live or dead; on a tie the lower index.
    Node& self = node();
    const glm::vec3 here = self.position();
    Node* target = nullptr;
    // Starting from the range limit makes one comparison do both jobs, range and nearest. A spider
    // 30 units away gives 900 and qualifies; one at 32 gives 1024 and does not.
    float best = kRangeSquared;
    for (int i = 0; i < sideContainer->childCount(); ++i) {
        Node* child = sideContainer->child(i).get();
        if (!child) continue;
        const glm::vec3 d = child->position() - here;
        const float squared = glm::dot(d, d);
        if (squared < best) {
            best = squared;
            target = child;
        }
    }
    if (!target) return;
    Node* bow = self.child(0).get();
    if (!bow) return;

    // Aim in the bow's turning plane: the target moved along the bow's up into that plane.
    const glm::vec3 bowPosition = bow->position();
    const glm::vec3 projected = ClosestPointOnPlane(bowPosition, bow->up(), target->position());
    const glm::vec3 aim = projected - bowPosition;
    const glm::quat desired = LookRotation(aim, self.up());
    // Turns by at most 45 degrees times the frame time, 0.9 degrees in a 0.02 s frame, so a
    // quarter turn takes about 2 seconds.
    bow->SetRotation(RotateTowards(bow->rotation(), desired, kTurnDegreesPerSecond * DeltaTime()));

    // A launch rate of 0 means an endless reload: the bow turns but never shoots.
    const float interval =
        launchRate != 0.0f ? 1.0f / launchRate : std::numeric_limits<float>::infinity();
    // The angle is taken after this frame's turn and must be strictly under 5 degrees. Written as
    // a negated "less than", the test also holds the launch back if the angle is not a number.
    if (!(Angle(aim, bow->forward()) < kAimedDegrees) || timeSinceLastLaunch < interval) return;

    if (crossbowBoltTemplate) {
        // The bolt starts above the crossbow's node, not at the bow, but takes the bow's rotation.
        // It therefore flies where the bow points, which may be up to 5 degrees off the aim.
        NodeHandle bolt = scene().Instantiate(crossbowBoltTemplate, here + self.up() * kLaunchLift,
                                              bow->rotation());
        if (RigidBody* body = bolt->GetComponent<RigidBody>()) {
            body->SetVelocity(bolt->forward() * kBoltSpeed);
        }
    }
    timeSinceLastLaunch = 0.0f;
}

void Crossbow::SetBowColor(float grey) {
    Node* bow = node().child(0).get();
    if (!bow) return;
    if (Renderable* renderable = bow->GetComponent<Renderable>()) {
        renderable->material.color = glm::vec4(grey, grey, grey, 1.0f);
    }
}

void Crossbow::Describe(Fields& f) {
    f("crossbowBoltTemplate", crossbowBoltTemplate);
    f("spidersContainer", spidersContainer);
    f("crossbowSide", crossbowSide);
    f("launchRate", launchRate);
    f("isActive", isActive);
    f("activeTime", activeTime);
    f("spidersContainerOnThisSide", spidersContainerOnThisSide);
    f("timeSinceLastLaunch", timeSinceLastLaunch);
    f("timeSinceActivation", timeSinceActivation);
}

}  // namespace hk::siege
