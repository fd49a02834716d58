#pragma once
// An arrow in flight: a physics projectile whose trail shows its damage by width and colour. It
// removes itself five seconds after launch, stuck in a spider or not; the spider it hits decides
// what the hit does.

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Trail;
}  // namespace hk

namespace hk::siege {

class Arrow final : public Component {
public:
    HK_COMPONENT(Arrow)

    // ---- Fields (in the order the game lists them) ----
    float damage = 1.0f;  // health taken from a live spider; set by the bowman at launch
    Ref<Trail> tr;

    // ---- Operations ----
    /// Colours the trail by the damage and schedules the arrow's removal.
    void Start() override;
    /// The trail stops emitting (the arrow has hit a spider).
    void StopTrail();

    void Describe(Fields& f) override;
};

}  // namespace hk::siege
