/*
 * Caps one real frame time, scales it and adds it to double sums, which it then publishes as
 * floats.
 */
#include "platform/clock.h"

#include <algorithm>

namespace hk {

void Clock::Advance(float realSeconds) {
    unscaledDeltaTime = std::clamp(realSeconds, 0.0f, kMaxFrameTime);
    deltaTime = unscaledDeltaTime * timeScale;
    timeSum_ += deltaTime;
    unscaledTimeSum_ += unscaledDeltaTime;
    time = static_cast<float>(timeSum_);
    unscaledTime = static_cast<float>(unscaledTimeSum_);
    ++frameCount;
}

}  // namespace hk
