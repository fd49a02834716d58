#pragma once
// Perspective camera. The world is left-handed (+x right, +y up, +z forward), and so is view
// space: the camera looks along its node's forward (+z), +x to the right of the picture, +y up.
// The projection maps view depth near..far to clip depth -1..1 (GL's convention), so the
// renderer can use ProjectionMatrix() * ViewMatrix() as it stands.
//
// Viewport points are fractions 0..1 from the bottom-left of the screen; screen points are pixels
// from the same corner. The camera always covers the whole screen; its aspect is the screen's.

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ray.h"

namespace hk {

class Fields;
struct Screen;

class Camera final : public Component {
public:
    HK_COMPONENT(Camera)

    float fieldOfView = 60.0f;  // vertical, degrees
    // The narrowest the picture may be across, in degrees (0: no limit). On a screen taller than
    // it is wide a fixed vertical field shows only a sliver of the scene; with this set the
    // vertical field widens as far as it takes to keep this much across.
    float minHorizontalFieldOfView = 0.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Slides the picture across the screen without turning the camera, as a shift lens does:
    // what lies straight ahead shows at viewport (0.5 + x / 2, 0.5 + y / 2) instead of the middle.
    // A scene frames its subject this way around controls without changing the view's angle.
    glm::vec2 lensShift{0.0f};
    glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};  // for the renderer's clear

    /// The main camera: the first camera, in creation order, whose node is active in the scene
    /// and tagged "MainCamera"; nullptr when there is none.
    static Camera* main(Scene& scene);

    /// Width over height of the screen.
    float aspect() const;
    /// The vertical field of view in use on this screen, degrees: fieldOfView, widened when
    /// minHorizontalFieldOfView asks for more across than that gives (never beyond 170).
    float verticalFieldOfView() const;
    /// The screen this camera draws on (the scene's).
    const Screen& screen() const;

    /// World → view (left-handed, the camera looking along +z).
    glm::mat4 ViewMatrix() const;
    /// View → clip, perspective, depth near..far → -1..1.
    glm::mat4 ProjectionMatrix() const;

    /// x, y: 0..1 from the bottom-left (outside that range off screen); z: depth along the
    /// camera's forward in world units (negative behind the camera).
    glm::vec3 WorldToViewportPoint(glm::vec3 world) const;
    /// As WorldToViewportPoint, with x, y in pixels.
    glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
    /// The world point at viewport (x, y) and depth z along the forward (inverse of the above).
    glm::vec3 ViewportToWorldPoint(glm::vec3 viewport) const;
    /// The world point at screen pixel (x, y) and depth z along the forward.
    glm::vec3 ScreenToWorldPoint(glm::vec3 screenPoint) const;
    /// The ray from the near plane through the viewport point (x, y); unit direction.
    Ray ViewportPointToRay(glm::vec2 viewport) const;
    /// The ray from the near plane through the screen pixel (x, y); unit direction.
    Ray ScreenPointToRay(glm::vec2 screenPoint) const;

    void Describe(Fields& f) override;

private:
    /// tan of half the vertical field in use: the projections' one costly term.
    float TanHalfVertical() const;

    // The lens as last worked out and what it was worked out from: a screen point is asked for
    // many times a frame (sounds' pans, the HUD's markers), the lens seldom changes.
    struct Lens {
        float fieldOfView = 0.0f, minHorizontal = 0.0f;
        int width = -1, height = -1;
        float vertical = 0.0f, tanHalf = 0.0f;
    };
    mutable Lens lens_;
    const Lens& LensNow() const;
};

}  // namespace hk
