#pragma once
// Motions of the engine's own for the render tests, one per rig that has motions, put in the
// motion library by UseTestMotions:
//   "TestRear"   crawler: the body rises 1 and rears 20 degrees; foot 0 lifts 3 and goes 1 ahead
//   "TestReach"  humanoid: both hands forward at chest height, the right fist's mesh hidden
//   "TestSwing"  gate: open as far as the clip has played

#include "platform/render/posing.h"

namespace hk::test_motions {

inline void Rear(const Model&, const PoseInput&, CrawlerPose& p) {
    p.lift = 1.0f;
    p.pitch = -20.0f;
    if (!p.feet.empty()) p.feet[0] += glm::vec3(0.0f, 3.0f, 1.0f);
}

inline constexpr glm::vec3 kReachLeft{-0.15f, 0.35f, 0.4f};  // in the torso's frame
inline constexpr glm::vec3 kReachRight{0.15f, 0.35f, 0.4f};

inline void Reach(const PoseInput&, HumanoidPose& p) {
    p.handL = kReachLeft;
    p.handR = kReachRight;
    p.showHeldR = false;
}

inline void Swing(const PoseInput& in, GatePose& p) {
    p.open = in.normalizedTime;
}

}  // namespace hk::test_motions

namespace hk {

struct TestMotions {
    const Motion* rear;
    const Motion* reach;
    const Motion* swing;
};

/// Puts the test motions in the motion library (once).
inline const TestMotions& UseTestMotions() {
    static const TestMotions motions{
        &RegisterMotion("TestRear", &test_motions::Rear),
        &RegisterMotion("TestReach", &test_motions::Reach),
        &RegisterMotion("TestSwing", &test_motions::Swing),
    };
    return motions;
}

}  // namespace hk
