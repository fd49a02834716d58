#pragma once
// The device's vibration: short pulses the game asks for on moments a player should feel (a
// purchase, a loss). The scene's Haptics system takes the asks and hands them to the device's
// motor where there is one: in a phone's or tablet's browser, navigator.vibrate
// (platform/web/haptics_web.cpp); the desktop and headless runs have none and say so. Every ask
// is also counted, motor or not, so that tests see what the game asked for.
//
//     Haptics& haptics = scene.Get<Haptics>();
//     if (haptics.available()) ...          // offer the player a switch for it
//     haptics.Pulse(0.02f);                 // 20 ms

#include <memory>
#include <vector>

#include "platform/core/scene.h"

namespace hk {

/// A vibration motor.
class HapticsDevice {
public:
    virtual ~HapticsDevice() = default;
    /// Buzzes for about this many milliseconds (a device may round or cap it).
    virtual void Pulse(int milliseconds) = 0;
};

/// This platform's motor, or nullptr where it has none (the desktop; a browser without the
/// Vibration API or on a screen without a finger).
std::shared_ptr<HapticsDevice> DeviceHaptics();

class Haptics : public SceneSystem {
public:
    /// Longest pulse passed on: a pulse is a moment's feel, never a ring.
    static constexpr float kMaxPulseSeconds = 1.0f;

    /// Gives the system the device's motor (nullptr for none); the host does this.
    void SetDevice(std::shared_ptr<HapticsDevice> device) { device_ = std::move(device); }
    /// True when a motor is there to feel the pulses.
    bool available() const { return device_ != nullptr; }
    /// Asks for a pulse of `seconds` (within 0.001 to 1 s; NaN or less is none), passed to the
    /// motor if there is one, and counted either way.
    void Pulse(float seconds);
    /// Every pulse asked for in this scene so far, in seconds, in order.
    const std::vector<float>& requested() const { return requested_; }

private:
    std::shared_ptr<HapticsDevice> device_;
    std::vector<float> requested_;
};

}  // namespace hk
