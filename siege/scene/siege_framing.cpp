#include "siege/scene/siege_framing.h"

#include <algorithm>
#include <cmath>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"

namespace hk::siege {

namespace {

constexpr float kWidestField = 170.0f;  // the camera's own limit

/// The tangent of the angle above a camera's axis at which it sees a point `out` from the axis
/// and `up` high, the camera standing `distance` out and `height` up on the same bearing and
/// looking `pitch` degrees down towards the axis; and the point's depth along the axis.
glm::vec2 SeenAt(glm::vec2 point, float distance, float height, float pitch) {
    const float a = distance - point.x, b = point.y - height;  // towards the axis, and up
    const float p = glm::radians(pitch);
    const float depth = a * std::cos(p) - b * std::sin(p);
    const float above = a * std::sin(p) + b * std::cos(p);
    return {depth > 1e-4f ? above / depth : -1e4f, depth};
}

}  // namespace

Framing FrameBetween(float foot, float top, float bottom, float ceiling, float designField) {
    const float designTan = std::tan(glm::radians(designField) * 0.5f);
    const float low = 2.0f * bottom - 1.0f, high = 2.0f * ceiling - 1.0f;  // in clip space
    const float fewest = low - foot / designTan;  // the least shift that lifts the foot clear
    const float most = high - top / designTan;    // the most that keeps the parapet down
    if (fewest <= most) return {designField, std::clamp(0.0f, fewest, most)};
    if (high <= low || top <= foot) return {designField, fewest};  // no room: the foot first
    // Too short for the face at this field: as wide as it takes, the foot on the floor.
    const float field =
        std::min(glm::degrees(2.0f * std::atan((top - foot) / (high - low))), kWidestField);
    const float tanHalf = std::tan(glm::radians(field) * 0.5f);
    return {field, low - foot / tanHalf};
}

void SiegeFraming::Refresh() {
    Camera* cam = camera.get();
    const UiRect* area = view.get();
    if (!cam || !area) return;
    const Screen& screen = ScreenOf(scene());
    const float width = static_cast<float>(screen.width);
    const float height = static_cast<float>(screen.height);
    if (width <= 0.0f || height <= 0.0f) return;

    // The picture as the camera would show it unframed.
    cam->fieldOfView = fieldOfView;
    cam->lensShift = glm::vec2(0.0f);
    const float designField = cam->verticalFieldOfView();
    const float designTan = std::tan(glm::radians(designField) * 0.5f);
    const glm::vec3 forward = cam->node().forward();
    const float pitch = glm::degrees(std::asin(std::clamp(-forward.y, -1.0f, 1.0f)));

    // The foot as low on the screen as the orbit ever shows it, and as wide.
    float footTan = 1e9f, nearest = 1e9f;
    for (float h : {heights.x, heights.y}) {
        for (float d : {distances.x, distances.y}) {
            const glm::vec2 seen = SeenAt(foot, d, h, pitch);
            footTan = std::min(footTan, seen.x);
            nearest = std::min(nearest, seen.y);
        }
    }
    const float parapetTan = SeenAt(parapet, start.x, start.y, pitch).x;

    // The screen heights left to it: the play area, raised over the bottom controls that stand
    // across from the foot.
    const Rect play = area->rect();
    const float scale = UiScaleOf(area->node());
    const float across = faceHalfWidth / std::max(nearest, 1e-3f) / (designTan * cam->aspect());
    const float half = 0.5f * width * across + margin * scale;
    const float left = 0.5f * width - half, right = 0.5f * width + half;
    float floor = play.min.y;
    for (const Ref<UiRect>& control : bottomControls) {
        const UiRect* r = control.get();
        if (!r || !r->node().activeInHierarchy()) continue;
        const Rect c = r->rect();
        if (c.max().x <= left || c.min.x >= right || c.center().y > 0.5f * height) continue;
        floor = std::max(floor, c.max().y);
    }
    floor_ = floor + margin * scale;
    ceiling_ = play.max().y;

    const Framing framing =
        FrameBetween(footTan, parapetTan, floor_ / height, ceiling_ / height, designField);
    // Wider than the camera's own: the field is set outright, which its floor across allows.
    if (framing.verticalFieldOfView > designField) cam->fieldOfView = framing.verticalFieldOfView;
    cam->lensShift = glm::vec2(0.0f, framing.lensShift);
}

void SiegeFraming::Describe(Fields& f) {
    f("camera", camera);
    f("view", view);
    f("bottomControls", bottomControls);
    f("fieldOfView", fieldOfView);
    f("margin", margin);
    f("foot", foot);
    f("parapet", parapet);
    f("faceHalfWidth", faceHalfWidth);
    f("heights", heights);
    f("distances", distances);
    f("start", start);
    f("floor", floor_);
    f("ceiling", ceiling_);
}

}  // namespace hk::siege
