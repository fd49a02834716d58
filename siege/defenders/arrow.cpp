#include "siege/defenders/arrow.h"

#include <glm/glm.hpp>

#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/render/renderable.h"

namespace hk::siege {

namespace {
constexpr float kWidthPerDamage = 0.05f;
constexpr float kRedAtDamage = 10.0f;  // a trail turns pure red at this damage (level 36)
constexpr float kLifetime = 5.0f;      // seconds from launch, whatever happens to the arrow
}  // namespace

void Arrow::Start() {
    if (Trail* trail = tr.get()) {
        trail->startWidth = kWidthPerDamage * damage;
        // Not clamped: past damage 10 green and blue go negative, which draws as red.
        const float t = (damage - 1.0f) / (kRedAtDamage - 1.0f);
        const glm::vec4 color =
            glm::vec4(1.0f) * (1.0f - t) + glm::vec4(1.0f, 0.0f, 0.0f, 1.0f) * t;
        trail->startColor = color;
        trail->endColor = color;
    }
    scene().Destroy(nodeHandle(), kLifetime);
}

void Arrow::StopTrail() {
    if (Trail* trail = tr.get()) trail->emitting = false;
}

void Arrow::Describe(Fields& f) {
    f("damage", damage);
    f("tr", tr);
}

}  // namespace hk::siege
