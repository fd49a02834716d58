#include "platform/ui/ui_pulse.h"

#include <cmath>

#include "platform/core/fields.h"
#include "platform/core/scene.h"

namespace hk {

void UiPulse::Pulse() {
    age_ = 0.0f;
}

float UiPulse::scale() const {
    if (!(seconds > 0.0f) || age_ >= seconds) return 1.0f;
    // Up quickly, back down more slowly: half a sine on a square-root clock.
    const float t = std::sqrt(age_ / seconds);
    return 1.0f + amount * std::sin(3.14159265f * t);
}

void UiPulse::Update() {
    if (age_ < seconds) age_ += scene().clock().unscaledDeltaTime;
}

void UiPulse::Describe(Fields& f) {
    f("amount", amount);
    f("seconds", seconds);
    f("age", age_);
}

}  // namespace hk
