/*
 * Keeps one shake at a time as a strength, a length and a time left, which Update counts down and
 * offset() turns into a displacement across the view.
 */
#include "platform/ui/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "platform/core/fields.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace hk {

void CameraShake::Shake(float strength, float seconds) {
    if (!(strength > 0.0f) || !(seconds > 0.0f)) return;
    // What is left of the running shake, fading linearly: 0.4 with half its time to go counts as
    // 0.2, so a new 0.2 replaces it and 0.1 is dropped. offset() fades by the square, so the
    // picture itself moves less than this.
    const float now =
        remaining_ > 0.0f && seconds_ > 0.0f ? strength_ * remaining_ / seconds_ : 0.0f;
    if (strength < now) return;
    strength_ = strength;
    seconds_ = seconds;
    remaining_ = seconds;
}

void CameraShake::Update() {
    if (remaining_ > 0.0f) remaining_ = std::max(0.0f, remaining_ - DeltaTime());
}

glm::vec3 CameraShake::offset() const {
    if (remaining_ <= 0.0f || seconds_ <= 0.0f) return glm::vec3(0.0f);
    const Clock& clock = scene().clock();
    const float fade = remaining_ / seconds_;
    const float size = strength_ * fade * fade * std::clamp(clock.timeScale, 0.0f, 1.0f);
    // Two swings at unrelated rates, so the picture wanders rather than buzzes on a line.
    const float t = static_cast<float>(clock.time) * frequency * 6.2831853f;
    const glm::vec3 local(std::sin(t), std::sin(1.37f * t + 1.1f), 0.0f);
    return node().rotation() * (local * size);
}

void CameraShake::Describe(Fields& f) {
    f("frequency", frequency);
    f("strength", strength_);
    f("seconds", seconds_);
    f("remaining", remaining_);
}

}  // namespace hk
