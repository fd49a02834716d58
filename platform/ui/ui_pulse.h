#pragma once
// A short swell of an overlay element and everything on it, for something that just happened (a
// purchase, a counter that changed): Pulse() grows the drawn element about its centre by
// `amount` and back over `seconds` of real time, so it also plays behind a stopped clock. Only
// the drawing grows: the layout, the pointer tests and the fields stay as they are.

#include "platform/core/component.h"

namespace hk {

class Fields;

class UiPulse final : public Component {
public:
    HK_COMPONENT(UiPulse)

    float amount = 0.12f;   // the largest growth, a share of the size
    float seconds = 0.35f;  // real seconds from start to settled

    /// Starts the swell again from the beginning.
    void Pulse();
    /// How much larger the element is drawn now: 1 when settled.
    float scale() const;
    bool pulsing() const { return age_ < seconds; }

    void Update() override;
    void Describe(Fields& f) override;

private:
    float age_ = 1e9f;  // real seconds since the last Pulse()
};

}  // namespace hk
