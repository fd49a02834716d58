// The gate leaves' motions: each swings over its clip, eased at both ends.

#include <algorithm>

#include "siege/art/siege_motions.h"

namespace hk::siege {

namespace {

float Eased(const PoseInput& in) {
    return Smooth(std::clamp(in.normalizedTime, 0.0f, 1.0f));
}

void PoseOpen(const PoseInput& in, GatePose& p) {
    p.open = Eased(in);
}

void PoseClose(const PoseInput& in, GatePose& p) {
    p.open = 1.0f - Eased(in);
}

}  // namespace

const GateMotions& UseGateMotions() {
    static const GateMotions motions{
        &RegisterMotion("Open", &PoseOpen),
        &RegisterMotion("Close", &PoseClose),
    };
    return motions;
}

}  // namespace hk::siege
