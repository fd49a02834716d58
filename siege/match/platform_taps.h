#pragma once
// Taps on the defenders' platforms. A tap on a side's platform (one that marks no spider) selects
// that side, and its upgrade buttons show beside the platform; a second tap on it, or one on the
// play area elsewhere, closes them. This component, on the match controller's node, knows where a
// platform can be tapped and holds what the press under way is to select when it ends as a tap;
// the controller asks it from its input handling.

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Camera;
}  // namespace hk

namespace hk::siege {

class PrincessTower;

class PlatformTaps final : public Component {
public:
    HK_COMPONENT(PlatformTaps)

    /// What a press selects as it ends: nothing (over the overlay, a spider marked, a drag),
    /// no side (the play area off the platforms), or a side 0 to 5.
    static constexpr int kNoTap = -2;
    static constexpr int kNoSide = -1;

    Ref<PrincessTower> tower;  // its upgrade zones stand on the platforms
    // What a tap reaches, in an upgrade zone's own frame (x along the face, y up, z out): the
    // platform and the defenders on it. Without a size no platform can be tapped.
    glm::vec3 centre{0.0f};
    glm::vec3 size{0.0f};
    int pending = kNoTap;  // what the press under way selects if it ends as a tap

    /// The side whose platform the camera's ray through the screen point meets first, with no
    /// stone of the tower before it; kNoSide when it meets none.
    int SideAt(const Camera& camera, glm::vec2 screenPoint) const;

    void Describe(Fields& f) override;
};

}  // namespace hk::siege
