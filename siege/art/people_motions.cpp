// The siege's people on the humanoid rig: the princess walking and fleeing, the bowman with his
// bow and the spearman with his spear and shield.

#include <cmath>

#include "platform/render/mesh.h"
#include "platform/render/model_build.h"
#include "siege/art/siege_motions.h"

namespace hk::siege {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTau = 2.0f * kPi;

// ---- The princess ----

void PoseStroll(const PoseInput& in, HumanoidPose& p) {
    const float phase = HumanoidWalk(in, p, 1.5f, 0.34f, 0.06f, 0.0f);
    p.handL.x -= 0.04f;
    p.handR.x += 0.04f;
    p.headYaw = 10.0f * std::sin(in.time * 0.6f + Hash01(in.seed) * 5.0f);
    p.skirtSway = 4.0f * std::sin(phase * kTau);
}

void PoseFlee(const PoseInput& in, HumanoidPose& p) {
    const float phase = HumanoidWalk(in, p, 3.0f, 0.42f, 0.12f, 0.0f);
    const float wave = std::sin(phase * kTau * 2.0f);
    p.handL = {-0.32f + 0.06f * wave, 1.02f, 0.12f};
    p.handR = {0.32f - 0.06f * wave, 1.02f, 0.12f};
    p.headYaw = 25.0f * std::sin(in.time * 9.0f);
    p.headPitch = -12.0f;
    p.skirtSway = 7.0f * std::sin(phase * kTau);
}

// ---- The bowman ----

/// The nocked arrow turned from the drawing hand towards the bow hand, its tail in the drawing
/// hand (the arrow mesh is scaled to 0.6 of its 1.6).
void NockArrow(HumanoidPose& p) {
    const glm::vec3 arrowDir = glm::normalize(p.handL - p.handR + glm::vec3(0, 0, 1e-4f));
    p.heldR = LookMatrix(arrowDir, glm::vec3(0, 1, 0)) * Translate({0, 0, 0.47f});
}

/// The bow held low at his side, no arrow on the string.
void PoseBowLowered(const PoseInput& in, HumanoidPose& p) {
    HumanoidStand(in, p);
    p.handL = {-0.3f, 0.02f, 0.1f};
    p.heldL = LookMatrix(glm::vec3(0, 0, 1), glm::vec3(0, 1, 0.3f));
    p.showHeldR = false;
    NockArrow(p);
}

/// The bow raised: the right hand draws the string from the bow to the chin (`draw` 0 to 1).
void RaiseBow(HumanoidPose& p, float draw) {
    // The bow arm points forward and a little down, at what climbs below the ledge.
    const glm::vec3 aim = glm::normalize(glm::vec3(0.05f, -0.35f, 1.0f));
    const glm::vec3 shoulderL(-0.25f, 0.46f, 0.0f);
    const glm::vec3 bowHand = shoulderL + aim * 0.56f + glm::vec3(0.12f, 0.0f, 0.0f);
    const glm::vec3 chin(0.04f, 0.52f, 0.12f);
    p.handL = bowHand;
    p.handR = glm::mix(bowHand + glm::vec3(0.02f, 0.02f, -0.05f), chin, draw);
    p.heldL = LookMatrix(aim, glm::vec3(-0.25f, 1.0f, 0.0f));
    p.torsoYaw = -18.0f;
    p.headYaw = 14.0f;
    p.headPitch = 10.0f;
    p.torsoPitch = 6.0f;
}

void PoseBowDraw(const PoseInput& in, HumanoidPose& p) {
    HumanoidStand(in, p);
    const float t = std::clamp(in.normalizedTime, 0.0f, 1.0f);
    RaiseBow(p, Ramp(t, 0.15f, 0.85f));
    p.showHeldR = true;
    NockArrow(p);
}

/// The string slips from the fingers, the hand flies back past the ear; the arrow is gone.
void PoseBowRelease(const PoseInput& in, HumanoidPose& p) {
    HumanoidStand(in, p);
    const float t = std::clamp(in.normalizedTime, 0.0f, 1.0f);
    RaiseBow(p, 1.0f - Ramp(t, 0.0f, 0.12f));
    p.handR +=
        glm::vec3(0.12f, 0.03f, -0.18f) * Ramp(t, 0.0f, 0.15f) * (1.0f - Ramp(t, 0.6f, 1.0f));
    p.showHeldR = t < 0.05f;
    NockArrow(p);
}

// ---- The spearman ----

/// The shield on the left forearm, facing forward.
glm::mat4 ShieldFront() {
    return LookMatrix(glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)) * RotationMatrix(90.0f, {0, 1, 0});
}

/// At rest: the spear upright in the right hand, the shield held in front.
void PoseSpearRest(const PoseInput& in, HumanoidPose& p) {
    HumanoidStand(in, p);
    p.handR = {0.3f, 0.1f, 0.12f};
    p.heldR = LookMatrix(glm::vec3(0, 1, 0.05f), glm::vec3(0, 0, 1));
    p.handL = {-0.32f, 0.28f, 0.12f};
    p.heldL = ShieldFront();
}

/// On guard, the spear pointing down the face; `thrust` drives it forward (negative draws it
/// back).
void SpearOnGuard(HumanoidPose& p, float thrust) {
    const glm::vec3 down = glm::normalize(glm::vec3(0.0f, -0.45f, 1.0f));
    p.handR = glm::vec3(0.2f, 0.22f, 0.08f) + down * (0.42f * thrust);
    p.handL = {-0.26f, 0.3f, 0.28f};
    p.heldR = LookMatrix(down, glm::vec3(0, 1, 0));
    p.heldL = ShieldFront();
    p.hipsOffset.z += 0.12f * thrust;
    p.torsoPitch = 8.0f + 14.0f * thrust;
    p.footL.z += 0.18f;
    p.footR.z -= 0.14f;
    p.headPitch = 12.0f;
}

void PoseSpearReady(const PoseInput& in, HumanoidPose& p) {
    HumanoidStand(in, p);
    SpearOnGuard(p, 0.0f);
}

/// A wind-up, the thrust and the way back over the clip.
void PoseSpearThrust(const PoseInput& in, HumanoidPose& p) {
    HumanoidStand(in, p);
    const float t = std::clamp(in.normalizedTime, 0.0f, 1.0f);
    float thrust = Ramp(t, 0.25f, 0.5f) * (1.0f - Ramp(t, 0.6f, 1.0f));
    const float windup = Ramp(t, 0.0f, 0.25f) * (1.0f - Ramp(t, 0.25f, 0.45f));
    thrust -= 0.35f * windup;
    SpearOnGuard(p, thrust);
}

}  // namespace

const PeopleMotions& UsePeopleMotions() {
    static const PeopleMotions motions{
        &RegisterMotion("Stroll", &PoseStroll),
        &RegisterMotion("Flee", &PoseFlee),
        &RegisterMotion("BowLowered", &PoseBowLowered),
        &RegisterMotion("BowDraw", &PoseBowDraw),
        &RegisterMotion("BowRelease", &PoseBowRelease),
        &RegisterMotion("SpearRest", &PoseSpearRest),
        &RegisterMotion("SpearReady", &PoseSpearReady),
        &RegisterMotion("SpearThrust", &PoseSpearThrust),
    };
    return motions;
}

}  // namespace hk::siege
