#include "platform/core/clock.h"

#include <algorithm>
#include <cmath>

namespace hk {

void Clock::Advance(float realSeconds) {
    // NaN from a broken timer would stick in every sum from here on; count it as no time.
    unscaledDeltaTime =
        std::isnan(realSeconds) ? 0.0f : std::clamp(realSeconds, 0.0f, kMaxFrameTime);
    deltaTime = unscaledDeltaTime * timeScale;
    timeSum_ += deltaTime;
    unscaledTimeSum_ += unscaledDeltaTime;
    time = static_cast<float>(timeSum_);
    unscaledTime = static_cast<float>(unscaledTimeSum_);
    ++frameCount;
}

}  // namespace hk
