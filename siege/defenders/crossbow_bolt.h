#pragma once
// A crossbow bolt: it flies as its physics body makes it fly and removes itself five seconds
// after it was launched. What it does on impact comes from its template.

#include "platform/core/component.h"

namespace hk::siege {

class CrossbowBolt final : public Component {
public:
    HK_COMPONENT(CrossbowBolt)

    /// Schedules the bolt's removal.
    void Start() override;
};

}  // namespace hk::siege
