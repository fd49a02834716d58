#include "platform/clock.h"

#include <algorithm>

namespace hk {

void Clock::Advance(float realSeconds) {
    unscaledDeltaTime = std::clamp(realSeconds, 0.0f, kMaxFrameTime);
    deltaTime = unscaledDeltaTime * timeScale;
    time += deltaTime;
    unscaledTime += unscaledDeltaTime;
    ++frameCount;
}

}  // namespace hk
