#pragma once
// Arrows and bolts that have flown clear of the siege. A projectile beyond the space where
// anything it can hit ever stands, and flying further away from it in a straight line, can hit
// nothing more: its body and shape leave the physics world and it flies on by itself, at the
// speed it had, until its own removal. A missed arrow lives five seconds and is clear in a
// fraction of one, so most of the arrows in the air cost the physics world nothing.

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace hk {
class Fields;
}  // namespace hk

namespace hk::siege {

/// The space where everything a projectile can hit ever stands: |x| and |z| up to `reach`,
/// heights from `bottom` to `top`.
struct PlaySpace {
    float reach = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
};

/// True when a point at `position` moving along `velocity` in a straight line never comes back
/// into `space` (it is outside on some axis and not coming back on that axis).
bool LeavesForGood(const PlaySpace& space, glm::vec3 position, glm::vec3 velocity);

/// On a projectile template's root, beside its body: takes over its flight once it is clear.
class FreeFlight final : public Component {
public:
    HK_COMPONENT(FreeFlight)
    PlaySpace space;

    void Update() override;
    void Describe(Fields& f) override;

    /// Flying by itself, out of the physics world.
    bool flyingFree() const { return free_; }

private:
    bool free_ = false;
    glm::vec3 velocity_{0.0f};
};

}  // namespace hk::siege
