/*
 * Builds a text node under a canvas and, each frame until its time is up, places it over a world
 * point seen through the main camera. ShowFloatingLabel sets the node up; Start and Update both go
 * through Follow, which derives position, size and colour afresh from age and style.
 */
#include "platform/ui/floating_label.h"

#include <algorithm>
#include <cmath>

#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/ui/camera.h"
#include "platform/ui/overlay.h"

namespace hk {

void FloatingLabel::Start() {
    Follow();
}

void FloatingLabel::Update() {
    age += DeltaTime();
    if (age >= style.seconds) {
        scene().Destroy(nodeHandle());
        return;
    }
    Follow();
}

void FloatingLabel::Follow() {
    UiRect* rect = node().GetComponent<UiRect>();
    UiText* text = node().GetComponent<UiText>();
    Camera* camera = Camera::main(scene());
    if (!rect || !text) return;
    const glm::vec3 at = camera ? camera->WorldToScreenPoint(worldPoint) : glm::vec3(0.0f);
    // Set anew each frame, so a label hidden for want of a camera, or with its point behind it,
    // comes back by itself; its age runs on meanwhile.
    text->enabled = camera && at.z > 0.0f;
    if (!text->enabled) return;
    const float t = style.seconds > 0.0f ? std::clamp(age / style.seconds, 0.0f, 1.0f) : 1.0f;
    // Up fast at first, then drifting; full strength for most of its life, fading at the end.
    const float lift = style.rise * (1.0f - (1.0f - t) * (1.0f - t)) * UiScaleOf(node());
    rect->SetWorldPosition(glm::vec3(at.x, at.y + lift, 0.0f));
    const float settle = std::clamp(t * 5.0f, 0.0f, 1.0f);
    // With size 40 and pop 0.3 the text starts at 52, is 46 a tenth of the way through and 40 from
    // a fifth on.
    text->fontSize =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(style.fontSize) *
                                                 (1.0f + style.pop * (1.0f - settle)))));
    // Starts from the style's colour every time; otherwise the fade below would multiply up from
    // frame to frame.
    text->color = style.color;
    text->color.a *= 1.0f - t * t * t;
}

void FloatingLabel::Describe(Fields& f) {
    f("worldPoint", worldPoint);
    f("age", age);
    f("seconds", style.seconds);
}

NodeHandle ShowFloatingLabel(Scene& scene, NodeHandle canvas, glm::vec3 worldPoint,
                             std::string text, const FloatingLabelStyle& style) {
    NodeHandle n = scene.CreateNode("FloatingLabel", canvas);
    UiRect* rect = n->AddComponent<UiRect>();
    rect->anchorMin = rect->anchorMax = glm::vec2(0.0f);
    // Wide enough for a short number at the popped size; the text is centred on the point.
    rect->sizeDelta = glm::vec2(static_cast<float>(style.fontSize) * 6.0f,
                                static_cast<float>(style.fontSize) * 2.0f);
    UiText* label = n->AddComponent<UiText>();
    label->text = std::move(text);
    label->fontSize = style.fontSize;
    label->color = style.color;
    auto* floating = n->AddComponent<FloatingLabel>();
    floating->worldPoint = worldPoint;
    floating->style = style;
    return n;
}

}  // namespace hk
