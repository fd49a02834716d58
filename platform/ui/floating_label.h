#pragma once
// A label pinned to a point of the 3D scene that drifts up the screen and fades out, then removes
// its node: "+5" where a kill paid, a number where something happened. It lives on an overlay
// node (a UiRect and a UiText under a canvas) and follows its point through the main camera every
// frame, in game time, so it waits behind a stopped clock like everything else in the scene.
// While its point is behind the camera it is not drawn.

#include <glm/glm.hpp>
#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {

class Fields;
class UiText;

/// How a floating label looks and moves.
struct FloatingLabelStyle {
    int fontSize = 40;  // canvas units
    glm::vec4 color{1.0f, 0.85f, 0.3f, 1.0f};
    float seconds = 0.9f;  // from showing to gone
    float rise = 70.0f;    // canvas units it drifts up over its life
    float pop = 0.3f;      // starts this much larger and settles in its first fifth
};

class FloatingLabel final : public Component {
public:
    HK_COMPONENT(FloatingLabel)

    glm::vec3 worldPoint{0.0f};
    FloatingLabelStyle style;
    float age = 0.0f;  // seconds of game time shown so far

    void Start() override;
    void Update() override;
    void Describe(Fields& f) override;

private:
    void Follow();
};

/// Shows `text` floating up from `worldPoint`, on the overlay under `canvas`; returns its node.
NodeHandle ShowFloatingLabel(Scene& scene, NodeHandle canvas, glm::vec3 worldPoint,
                             std::string text, const FloatingLabelStyle& style = {});

}  // namespace hk
