// Vibration: what the game asks for is counted whether or not a motor is there, and reaches the
// motor in whole milliseconds, a moment long at most.

#include "platform/services/haptics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace hk {
namespace {

class MotorLog : public HapticsDevice {
public:
    void Pulse(int milliseconds) override { pulses.push_back(milliseconds); }
    std::vector<int> pulses;
};

TEST(Haptics, PulsesAreCountedAndReachTheMotorInMilliseconds) {
    Scene scene;
    Haptics& haptics = scene.Get<Haptics>();
    EXPECT_FALSE(haptics.available()) << "no motor until the host gives one";
    haptics.Pulse(0.02f);
    EXPECT_EQ(haptics.requested(), std::vector<float>{0.02f}) << "counted without a motor";

    auto motor = std::make_shared<MotorLog>();
    haptics.SetDevice(motor);
    EXPECT_TRUE(haptics.available());
    for (float seconds : {0.0403f, 5.0f, 0.0f, -1.0f, NAN, 0.0004f}) haptics.Pulse(seconds);
    // A ring is cut to a moment; nothing, less than a millisecond or NaN is no pulse at all.
    EXPECT_EQ(motor->pulses, (std::vector<int>{40, 1000}));
    EXPECT_EQ(haptics.requested(), (std::vector<float>{0.02f, 0.0403f, 1.0f}));
}

TEST(Haptics, TheDesktopHasNoMotor) {
    EXPECT_EQ(DeviceHaptics(), nullptr);
}

}  // namespace
}  // namespace hk
