// The spiders' motions on the crawler rig: a tetrapod gait up the wall, two attacks and the
// death curl.

#include <cmath>

#include "platform/render/model_build.h"
#include "siege/art/siege_motions.h"

namespace hk::siege {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTau = 2.0f * kPi;

/// Where in its gait cycle a spider is: the clip's loops, shifted per spider.
float WalkPhase(const PoseInput& in) {
    return in.normalizedTime + Hash01(in.seed) * 0.37f;
}

/// Alternating tetrapod gait: each leg sweeps back on the wall, then swings forward. Gives how
/// far leg i's foot is off its rest point.
glm::vec3 Gait(const Model& model, int i, float walk) {
    const bool left = i < 4;
    const int k = left ? i : i - 4;
    const bool groupA = (k % 2 == 0) == left;
    const float lp = Fract(walk + (groupA ? 0.0f : 0.5f) + 0.04f * static_cast<float>(k));
    const float stride = model.stride * 0.45f;
    const float duty = 0.62f;
    float z, y = 0.0f;
    if (lp < duty) {
        z = stride * (0.5f - lp / duty);
    } else {
        const float sw = (lp - duty) / (1.0f - duty);
        z = stride * (-0.5f + Smooth(sw));
        y = std::sin(sw * kPi) * 1.8f;
    }
    return glm::vec3(0.0f, y, z);
}

/// Attacking, the legs that hold on shuffle a fifth of a step.
constexpr float kAttackShuffle = 0.2f;

int LegCount(const Model& model) {
    return static_cast<int>(model.legs.size());
}

void PoseCrawl(const Model& model, const PoseInput& in, CrawlerPose& p) {
    const float walk = WalkPhase(in);
    p.lift = 0.22f * std::sin(walk * 2.0f * kTau);
    p.roll = 3.0f * std::sin(walk * kTau);
    for (int i = 0; i < LegCount(model); ++i)
        p.feet[static_cast<std::size_t>(i)] += Gait(model, i, walk);
}

/// The body rears up, the front pair of legs rises and strikes down.
void PoseStrike(const Model& model, const PoseInput& in, CrawlerPose& p) {
    const float t = std::clamp(in.normalizedTime, 0.0f, 1.0f);
    const float walk = WalkPhase(in);
    p.pitch =
        -28.0f * Ramp(t, 0.0f, 0.45f) + 38.0f * Ramp(t, 0.45f, 0.6f) - 10.0f * Ramp(t, 0.6f, 1.0f);
    p.lift = 1.2f * Ramp(t, 0.0f, 0.45f) * (1.0f - Ramp(t, 0.5f, 0.9f));
    for (int i = 0; i < LegCount(model); ++i) {
        glm::vec3& foot = p.feet[static_cast<std::size_t>(i)];
        if (i == 0 || i == 4) {
            const float raise = Ramp(t, 0.0f, 0.45f) * (1.0f - Ramp(t, 0.45f, 0.6f));
            const float strike = Ramp(t, 0.45f, 0.6f) * (1.0f - Ramp(t, 0.7f, 1.0f));
            foot += glm::vec3(0.0f, 6.5f * raise, 2.5f * raise + 4.0f * strike);
        } else {
            foot += Gait(model, i, walk) * kAttackShuffle;
        }
    }
}

/// The body lunges forward and down, every foot kept on the wall.
void PoseBite(const Model& model, const PoseInput& in, CrawlerPose& p) {
    const float t = std::clamp(in.normalizedTime, 0.0f, 1.0f);
    const float walk = WalkPhase(in);
    p.lunge = 2.2f * Ramp(t, 0.2f, 0.5f) * (1.0f - Ramp(t, 0.55f, 1.0f));
    p.pitch = 12.0f * Ramp(t, 0.2f, 0.5f) * (1.0f - Ramp(t, 0.55f, 1.0f));
    p.lift = -0.4f * Ramp(t, 0.2f, 0.5f) * (1.0f - Ramp(t, 0.55f, 1.0f));
    for (int i = 0; i < LegCount(model); ++i)
        p.feet[static_cast<std::size_t>(i)] += Gait(model, i, walk) * kAttackShuffle;
}

/// Dying: the body sinks and the legs draw in under the belly, trembling less and less.
void PoseCurl(const Model& model, const PoseInput& in, CrawlerPose& p) {
    p.lift = -0.8f * Ramp(in.stateTime, 0.0f, 0.5f);
    for (int i = 0; i < LegCount(model); ++i) {
        const LegRig& leg = model.legs[static_cast<std::size_t>(i)];
        const bool left = i < 4;
        const float c = Ramp(in.stateTime, 0.0f, 0.7f);
        const float twitch = std::sin(in.stateTime * 28.0f + static_cast<float>(i)) *
                             std::exp(-in.stateTime * 2.5f) * 0.6f;
        const glm::vec3 curled =
            leg.hip + glm::vec3((left ? -1.0f : 1.0f) * 2.2f, -0.6f + twitch, leg.hip.z * 0.4f);
        p.feet[static_cast<std::size_t>(i)] = glm::mix(leg.foot, curled, c);
    }
}

}  // namespace

const SpiderMotions& UseSpiderMotions() {
    static const SpiderMotions motions{
        &RegisterMotion("Crawl", &PoseCrawl),
        &RegisterMotion("Strike", &PoseStrike),
        &RegisterMotion("Bite", &PoseBite),
        &RegisterMotion("Curl", &PoseCurl),
    };
    return motions;
}

}  // namespace hk::siege
