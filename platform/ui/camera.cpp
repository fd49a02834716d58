#include "platform/ui/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/fields.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/input.h"

namespace hk {

namespace {

// Depth used in place of exactly 0, so a point in the camera's plane projects far off screen
// instead of to NaN.
constexpr float kMinDepth = 1e-12f;

// The widest vertical field a narrow screen may get: beyond this the picture is all distortion.
constexpr float kMaxVerticalFieldOfView = 170.0f;

// Keeps the sign, so a point just behind the camera stays behind; exactly 0 counts as in front.
float SafeDepth(float z) {
    return std::fabs(z) < kMinDepth ? (z < 0.0f ? -kMinDepth : kMinDepth) : z;
}

}  // namespace

Camera* Camera::main(Scene& scene) {
    Camera* found = nullptr;
    for (Camera* cam : scene.ComponentsOfType<Camera>()) {
        Node& n = cam->node();
        if (n.tag == "MainCamera" && n.activeInHierarchy() && !n.destroyPending()) {
            found = cam;
            break;
        }
    }
    return found;
}

const Screen& Camera::screen() const {
    return ScreenOf(scene());
}

float Camera::aspect() const {
    const Screen& s = screen();
    return static_cast<float>(s.width) / static_cast<float>(s.height);
}

float Camera::verticalFieldOfView() const {
    return LensNow().vertical;
}

const Camera::Lens& Camera::LensNow() const {
    const Screen& s = screen();
    // Compared as bits, so that a NaN field is worked out again rather than taken as equal.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // The sizes in lens_ start at -1, so the first call computes. The clip planes are not compared
    // because nothing in the lens depends on them.
    if (same(lens_.fieldOfView, fieldOfView) &&
        same(lens_.minHorizontal, minHorizontalFieldOfView) && lens_.width == s.width &&
        lens_.height == s.height) {
        return lens_;
    }
    float vertical = fieldOfView;
    if (minHorizontalFieldOfView > 0.0f) {
        const float across = std::min(minHorizontalFieldOfView, kMaxVerticalFieldOfView);
        // tan(across / 2) is half the width at depth 1, and dividing by the aspect gives half the
        // height. For 60 degrees across on a 1:2 portrait screen that is 0.577 / 0.5 = 1.155,
        // about 98 degrees vertical.
        const float needed =
            glm::degrees(2.0f * std::atan(std::tan(glm::radians(across) * 0.5f) / aspect()));
        // fieldOfView is the floor, so the field is only widened. The upper bound rises with it
        // because std::clamp needs low <= high even when fieldOfView is above 170.
        vertical = std::clamp(needed, fieldOfView, std::max(fieldOfView, kMaxVerticalFieldOfView));
    }
    lens_ = {fieldOfView, minHorizontalFieldOfView,
             s.width,     s.height,
             vertical,    std::tan(glm::radians(vertical) * 0.5f)};
    return lens_;
}

float Camera::TanHalfVertical() const {
    return LensNow().tanHalf;
}

glm::mat4 Camera::ViewMatrix() const {
    // The inverse of the node's rigid pose (scale ignored): rows are the camera's axes.
    const glm::mat3 r = glm::mat3_cast(node().rotation());
    const glm::mat3 rt = glm::transpose(r);
    // A world point is r * view + position, so view is rt * world - rt * position; this is the
    // constant part.
    const glm::vec3 t = -(rt * node().position());
    glm::mat4 v(rt);
    v[3] = glm::vec4(t, 1.0f);
    return v;
}

glm::mat4 Camera::ProjectionMatrix() const {
    glm::mat4 p = glm::perspectiveLH_NO(glm::radians(verticalFieldOfView()), aspect(),
                                        nearClipPlane, farClipPlane);
    // Clip w is the view depth, so adding shift x depth to clip x and y moves every point by the
    // shift once divided.
    p[2][0] += lensShift.x;
    p[2][1] += lensShift.y;
    return p;
}

glm::vec3 Camera::WorldToViewportPoint(glm::vec3 world) const {
    const glm::vec3 view = glm::vec3(ViewMatrix() * glm::vec4(world, 1.0f));
    const float z = SafeDepth(view.z);
    const float tanHalf = TanHalfVertical();
    const float ndcX = view.x / (z * tanHalf * aspect()) + lensShift.x;
    const float ndcY = view.y / (z * tanHalf) + lensShift.y;
    return {ndcX * 0.5f + 0.5f, ndcY * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
    const glm::vec3 v = WorldToViewportPoint(world);
    const Screen& s = screen();
    return {v.x * static_cast<float>(s.width), v.y * static_cast<float>(s.height), v.z};
}

glm::vec3 Camera::ViewportToWorldPoint(glm::vec3 viewport) const {
    const float tanHalf = TanHalfVertical();
    const glm::vec3 view((viewport.x * 2.0f - 1.0f - lensShift.x) * tanHalf * aspect() * viewport.z,
                         (viewport.y * 2.0f - 1.0f - lensShift.y) * tanHalf * viewport.z,
                         viewport.z);
    return node().position() + node().rotation() * view;
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screenPoint) const {
    const Screen& s = screen();
    return ViewportToWorldPoint({screenPoint.x / static_cast<float>(s.width),
                                 screenPoint.y / static_cast<float>(s.height), screenPoint.z});
}

Ray Camera::ViewportPointToRay(glm::vec2 viewport) const {
    Ray ray;
    ray.origin = ViewportToWorldPoint({viewport, nearClipPlane});
    // Needs a nonzero nearClipPlane: at 0 the origin is the camera's own position and there is no
    // direction to normalize.
    ray.direction = glm::normalize(ray.origin - node().position());
    return ray;
}

Ray Camera::ScreenPointToRay(glm::vec2 screenPoint) const {
    const Screen& s = screen();
    return ViewportPointToRay({screenPoint.x / static_cast<float>(s.width),
                               screenPoint.y / static_cast<float>(s.height)});
}

void Camera::Describe(Fields& f) {
    f("fieldOfView", fieldOfView);
    f("minHorizontalFieldOfView", minHorizontalFieldOfView);
    f("nearClipPlane", nearClipPlane);
    f("farClipPlane", farClipPlane);
    f("lensShift", lensShift);
    f("backgroundColor", backgroundColor);
}

}  // namespace hk
