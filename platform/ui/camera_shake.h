#pragma once
// A brief shake of the picture, for a blow that should be felt: on a camera's node, Shake() moves
// the point the picture is drawn from about the camera's place, across its view, fading over a
// moment of game time. Only the drawing moves: the camera's node, its projections and its rays
// stay where the game put them. The shake shrinks with the clock, so behind a stopped clock it is
// off and the rest of it waits for the clock to run again.

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace hk {

class Fields;

class CameraShake final : public Component {
public:
    HK_COMPONENT(CameraShake)

    float frequency = 23.0f;  // swings per second, roughly

    /// Shakes by up to `strength` world units for `seconds` of game time (the stronger wins when
    /// one is already going).
    void Shake(float strength, float seconds);
    /// Where the picture is drawn from now, relative to the camera's node, in world units.
    glm::vec3 offset() const;
    /// Seconds of shaking still to go.
    float remaining() const { return remaining_; }

    void Update() override;
    void Describe(Fields& f) override;

private:
    float strength_ = 0.0f;
    float seconds_ = 0.0f;
    float remaining_ = 0.0f;
};

}  // namespace hk
