// Sound measures against known signals: the peak and RMS of sines and silence, the loudness of
// the reference tones BS.1770 gives (a 1 kHz sine at -20 dBFS in both channels reads -20 LUFS
// give or take the K-weighting's gain there), with its gates, and the true peak of sines whose
// crests fall between the samples.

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

TEST(LoudnessTest, TheTruePeakFindsCrestsBetweenTheSamples) {
    struct Case {
        const char* name;
        float hz;
        float phase;       // radians at the first sample
        float samplePeak;  // dBFS the samples reach
        float truePeak;    // dBTP the wave itself reaches
    };
    // A quarter of the rate with a phase of 45 degrees puts every sample at 0.707 of the crest;
    // a slow sine has samples on its crests.
    const Case cases[] = {
        {"12 kHz, samples off the crests", 12000.0f, 0.7853982f, -3.01f - 1.0f, -1.0f},
        {"1 kHz, samples on the crests", 1000.0f, 0.0f, -1.0f, -1.0f},
    };
    const float amplitude = std::pow(10.0f, -1.0f / 20.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> left(2 * kMeterRate), silentRight = left;
        for (int i = 0; i < kMeterRate; ++i) {
            // In double: a float's phase would drift off the 45 degrees over a second.
            left[2 * static_cast<size_t>(i)] =
                amplitude * static_cast<float>(std::sin(
                                2.0 * 3.141592653589793 * c.hz * i / kMeterRate + c.phase));
        }
        const SoundMeasure m = MeasureSound(left, 2, kMeterRate);
        EXPECT_NEAR(m.peakDb, c.samplePeak, 0.05f);
        EXPECT_NEAR(m.truePeakDb, c.truePeak, 0.3f) << "either channel's peak counts";
        EXPECT_GE(m.truePeak, m.peak);
        EXPECT_EQ(MeasureSound(silentRight, 2, kMeterRate).truePeak, 0.0f);
    }
}

}  // namespace
}  // namespace hk
