#pragma once
// Frames the face in view around the HUD on every screen: the tower's foot, where the spiders
// start up the face, stays above the advert's strip and above the bottom controls that stand
// across from it, and the parapet below the counters. The camera keeps its pitch and its orbit
// (the rules own them): the picture only slides on the screen (a lens shift), and the field widens
// only when the free part of the screen is too short for the face. What is asked of the picture
// holds wherever the controls put the camera: the foot is framed for the camera at its highest
// and nearest, where it looks most steeply down on it, the parapet for the camera where a match
// starts it.

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Camera;
class Fields;
class UiRect;
}  // namespace hk

namespace hk::siege {

/// How the lens should be set for a screen, worked out from where things stand on it.
struct Framing {
    float verticalFieldOfView = 0.0f;  // degrees
    float lensShift = 0.0f;            // of the half screen, upwards
};

/// The picture's frame for a camera looking `pitch` degrees down: `foot` and `top` are the
/// tangents of the angles above the camera's axis at which the foot and the parapet must show
/// (negative below), `bottom` and `ceiling` the lowest and highest screen heights they may take
/// (fractions of the screen from its bottom), `designField` the vertical field the camera would
/// have unframed. The least shift from the middle that fits, at that field if it can.
Framing FrameBetween(float foot, float top, float bottom, float ceiling, float designField);

class SiegeFraming : public Component {
public:
    HK_COMPONENT(SiegeFraming)

    Ref<Camera> camera;
    Ref<UiRect> view;  // the play area: the safe area, the banner's strip off, less the counters
    // Controls along the bottom: the foot clears those standing across from it.
    std::vector<Ref<UiRect>> bottomControls;
    float fieldOfView = 60.0f;  // the camera's own vertical field, before any widening
    float margin = 30.0f;       // canvas units between the foot and what it must clear
    // Where the foot and the parapet's top stand: out from the axis, and up.
    glm::vec2 foot{8.0f, -50.0f};
    glm::vec2 parapet{6.0f, 29.15f};
    float faceHalfWidth = 4.94f;  // of the face at the foot, either side of its middle
    // The orbit: the camera's lowest and highest, its nearest and farthest from the axis, and
    // where a match starts it.
    glm::vec2 heights{33.0f, 47.0f};
    glm::vec2 distances{18.0f, 25.0f};
    glm::vec2 start{25.0f, 47.0f};  // out, up

    /// Sets the camera's lens for the screen as it is laid out now.
    void Refresh();
    void Start() override { Refresh(); }
    void Update() override { Refresh(); }
    void Describe(Fields& f) override;

    /// The screen height (pixels from the bottom) the foot is kept above, and the one the
    /// parapet is kept below, as the last refresh found them.
    float floorPixels() const { return floor_; }
    float ceilingPixels() const { return ceiling_; }

private:
    float floor_ = 0.0f;
    float ceiling_ = 0.0f;
};

}  // namespace hk::siege
