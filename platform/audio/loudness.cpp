/*
 * Measures a buffer in two passes. The first takes peak, full-scale count and RMS straight from
 * the samples; the second runs each channel through its own pair of K-weighting filters and
 * collects the power in 100 ms steps. Four neighbouring steps make a block, and the blocks are
 * averaged twice, the second time with a floor derived from the first result. A level that cannot
 * be measured stays at -200.
 */
#include "platform/audio/loudness.h"

#include <algorithm>
#include <cmath>

namespace hk {

namespace {

constexpr double kPi = 3.14159265358979323846;

/// A biquad filter in direct form 1.
struct Biquad {
    // The defaults pass the input through unchanged. Coefficients are already divided by a0, so
    // Run has no division.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    // The last two inputs and outputs. They belong to one channel's signal, so channels cannot
    // share a filter.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value moves on before the newer one overwrites it; swapped, both would hold
        // the same sample.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of BS.1770's K-weighting for any sample rate: a shelf that lifts the highs by
// about 4 dB, and a high pass near 38 Hz.
Biquad Shelf(double rate) {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / rate);
    // With these coefficients the gain is 1 at 0 Hz and vh, about 1.58, at half the sample rate.
    const double vh = std::pow(10.0, gainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    Biquad f;
    f.b0 = (vh + vb * k / q + k * k) / a0;
    f.b1 = 2.0 * (k * k - vh) / a0;
    f.b2 = (vh - vb * k / q + k * k) / a0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

Biquad HighPass(double rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    Biquad f;
    // The three sum to zero, so a constant offset in the input settles to nothing and adds no
    // loudness.
    f.b0 = 1.0;
    f.b1 = -2.0;
    f.b2 = 1.0;
    f.a1 = 2.0 * (k * k - 1.0) / a0;
    f.a2 = (1.0 - k / q + k * k) / a0;
    return f;
}

double PowerToLufs(double meanSquare) {
    // A mean square of 0.5 gives -0.691 - 3.01, about -3.7 LUFS. Zero has no logarithm, hence the
    // -200.
    return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10(meanSquare) : -200.0;
}

}  // namespace

float ToDb(float value) {
    return value > 0.0f ? 20.0f * std::log10(value) : -200.0f;
}

SoundMeasure MeasureSound(const std::vector<float>& interleaved, int channels, int sampleRate) {
    SoundMeasure m;
    channels = std::max(1, channels);
    sampleRate = std::max(1, sampleRate);
    const size_t frames = interleaved.size() / static_cast<size_t>(channels);
    m.seconds = static_cast<double>(frames) / sampleRate;
    if (frames == 0) return m;

    double squares = 0.0;
    for (float s : interleaved) {
        const float a = std::fabs(s);
        m.peak = std::max(m.peak, a);
        if (a >= 1.0f) ++m.samplesAtFullScale;
        squares += static_cast<double>(s) * s;
    }
    m.peakDb = ToDb(m.peak);
    m.rmsDb =
        ToDb(static_cast<float>(std::sqrt(squares / static_cast<double>(interleaved.size()))));

    // K-weighted power of each 100 ms step, summed over the channels (each weighs 1: front
    // left, right and centre do).
    const size_t step = static_cast<size_t>(sampleRate) / 10;
    std::vector<double> stepPower;
    std::vector<Biquad> shelf(static_cast<size_t>(channels), Shelf(sampleRate));
    std::vector<Biquad> pass(static_cast<size_t>(channels), HighPass(sampleRate));
    double sum = 0.0;
    size_t inStep = 0;
    for (size_t f = 0; f < frames; ++f) {
        for (size_t c = 0; c < static_cast<size_t>(channels); ++c) {
            const double y =
                pass[c].Run(shelf[c].Run(interleaved[f * static_cast<size_t>(channels) + c]));
            sum += y * y;
        }
        // A last step that never fills is dropped.
        if (++inStep == step) {
            stepPower.push_back(sum / static_cast<double>(step));
            sum = 0.0;
            inStep = 0;
        }
    }
    // 400 ms blocks, one every 100 ms.
    std::vector<double> blocks;
    // One second has 10 steps and so 7 blocks. Under 400 ms there are none, and the loudness stays
    // -200.
    for (size_t i = 0; i + 4 <= stepPower.size(); ++i) {
        blocks.push_back((stepPower[i] + stepPower[i + 1] + stepPower[i + 2] + stepPower[i + 3]) /
                         4.0);
    }
    // Averages power, not decibels, over the blocks strictly above the floor; 0 means none passed.
    auto gatedMean = [&](double floorLufs) {
        double total = 0.0;
        int count = 0;
        for (double b : blocks) {
            if (PowerToLufs(b) > floorLufs) {
                total += b;
                ++count;
            }
        }
        return count > 0 ? total / count : 0.0;
    };
    const double ungated = gatedMean(-70.0);
    if (ungated <= 0.0) return m;
    // With as many blocks at -20 as at -40 LUFS, the first mean is about -23, the floor -33, and
    // the result -20.
    m.loudnessLufs = static_cast<float>(PowerToLufs(gatedMean(PowerToLufs(ungated) - 10.0)));
    return m;
}

}  // namespace hk
