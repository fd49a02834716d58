#include "zombies/art/zombie_motions.h"

#include <cmath>

#include "platform/render/model_build.h"

namespace hk::zombies {

namespace {

constexpr float kTau = 2.0f * 3.14159265358979f;

/// Arms reaching out in front, swaying against each other, the body bent forward and the head
/// hanging to one side; a limp drags the right leg and leans over it.
void Walk(const PoseInput& in, HumanoidPose& p, bool limping) {
    HumanoidWalk(in, p, limping ? 1.0f : 1.3f, 0.32f, 0.07f, limping ? 0.7f : 0.0f);
    const float sway = std::sin(in.time * 1.3f + Hash01(in.seed) * kTau);
    p.handL = {-0.22f, 0.42f + 0.04f * sway, 0.5f};
    p.handR = {0.22f, 0.42f - 0.04f * sway, 0.5f};
    p.torsoPitch = 12.0f;
    p.torsoRoll = limping ? 10.0f : 3.0f * sway;
    p.headRoll = 18.0f;
}

void PoseShamble(const PoseInput& in, HumanoidPose& p) {
    Walk(in, p, false);
}

void PoseLimp(const PoseInput& in, HumanoidPose& p) {
    Walk(in, p, true);
}

}  // namespace

const ZombieMotions& UseZombieMotions() {
    static const ZombieMotions motions{
        &RegisterMotion("Shamble", &PoseShamble),
        &RegisterMotion("Limp", &PoseLimp),
    };
    return motions;
}

}  // namespace hk::zombies
