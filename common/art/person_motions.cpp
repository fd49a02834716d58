/*
 * Registers the falling pose once and keeps its pointer in a function-local static, so later calls
 * return the same motions.
 */
#include "common/art/person_motions.h"

namespace hk::common {

namespace {

void PoseFall(const PoseInput& in, HumanoidPose& p) {
    p.fall = -88.0f * Ramp(in.stateTime, 0.0f, 0.8f);
    p.handL = {-0.55f, 0.5f, 0.0f};
    p.handR = {0.55f, 0.5f, 0.0f};
}

}  // namespace

const PersonMotions& UsePersonMotions() {
    static const PersonMotions motions{&RegisterMotion("Fall", &PoseFall)};
    return motions;
}

}  // namespace hk::common
