// Sound measures against known signals: the peak and RMS of sines and silence, and the loudness
// of the reference tones BS.1770 gives (a 1 kHz sine at -20 dBFS in both channels reads -20 LUFS
// give or take the K-weighting's gain there), with its gates.

#include "platform/audio/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hk {
namespace {

constexpr int kMeterRate = 48000;

std::vector<float> StereoSine(float amplitude, float hz, float seconds) {
    std::vector<float> out;
    const int frames = static_cast<int>(seconds * kMeterRate);
    for (int i = 0; i < frames; ++i) {
        const float v =
            amplitude * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / kMeterRate);
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

TEST(LoudnessTest, PeakRmsAndLoudnessOfKnownSignals) {
    const float a = std::pow(10.0f, -20.0f / 20.0f) * std::sqrt(2.0f);  // -20 dBFS RMS
    const SoundMeasure tone = MeasureSound(StereoSine(a, 1000.0f, 5.0f), 2, kMeterRate);
    EXPECT_NEAR(tone.rmsDb, -20.0f, 0.05f);
    EXPECT_NEAR(tone.peakDb, -20.0f + 3.01f, 0.05f);
    // Two channels at -20 dBFS RMS each: -20 + 3.01 - 0.691 + the weighting's 0.69 at 1 kHz.
    EXPECT_NEAR(tone.loudnessLufs, -17.0f, 0.2f);
    EXPECT_EQ(tone.samplesAtFullScale, 0);
    EXPECT_NEAR(tone.seconds, 5.0, 1e-6);

    const SoundMeasure silence =
        MeasureSound(std::vector<float>(2 * kMeterRate, 0.0f), 2, kMeterRate);
    EXPECT_EQ(silence.peak, 0.0f);
    EXPECT_EQ(silence.loudnessLufs, -200.0f) << "every block under the absolute gate";

    std::vector<float> clipped = StereoSine(1.5f, 50.0f, 1.0f);
    for (float& s : clipped) s = std::clamp(s, -1.0f, 1.0f);
    EXPECT_GT(MeasureSound(clipped, 2, kMeterRate).samplesAtFullScale, 1000);
}

TEST(LoudnessTest, TheRelativeGateLeavesQuietStretchesOut) {
    // Ten seconds of tone and ten of a tone 30 dB under it: the quiet half is gated out, so the
    // whole reads as the loud half alone, not 3 dB under it.
    std::vector<float> both = StereoSine(0.2f, 1000.0f, 10.0f);
    const std::vector<float> quiet = StereoSine(0.2f * 0.0316f, 1000.0f, 10.0f);
    both.insert(both.end(), quiet.begin(), quiet.end());
    const float loudAlone =
        MeasureSound(StereoSine(0.2f, 1000.0f, 10.0f), 2, kMeterRate).loudnessLufs;
    EXPECT_NEAR(MeasureSound(both, 2, kMeterRate).loudnessLufs, loudAlone, 0.1f);
}

}  // namespace
}  // namespace hk
