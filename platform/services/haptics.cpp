/*
 * Drops pulses under a millisecond, cuts long ones, records the result and passes it on in whole
 * milliseconds.
 */
#include "platform/services/haptics.h"

#include <algorithm>
#include <cmath>

namespace hk {

void Haptics::Pulse(float seconds) {
    if (!(seconds >= 0.001f)) return;  // NaN too
    seconds = std::min(seconds, kMaxPulseSeconds);
    requested_.push_back(seconds);
    if (device_) device_->Pulse(static_cast<int>(std::lround(seconds * 1000.0f)));
}

}  // namespace hk
