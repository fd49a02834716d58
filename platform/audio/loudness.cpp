/*
 * Measures a buffer in two stages and gathers the results in one struct. A plain pass over the
 * samples gives peak, full-scale count and RMS; libebur128 then reads the same buffer for loudness
 * and true peak. A figure that can't be had keeps its default, so an early return still hands back
 * what was measured before it.
 */
#include "platform/audio/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace hk {

// The floor stands in for the minus infinity that log10 gives at 0. A value of 0.5 gives about
// -6.02, and 1 gives 0.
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

    // ebur128_destroy wants the address of the pointer, so the deleter passes that of its own
    // copy.
    const auto close = [](ebur128_state* s) { ebur128_destroy(&s); };
    const std::unique_ptr<ebur128_state, decltype(close)> meter(
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate),
                     EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK),
        close);
    // Refused only for rates no sound has (under 16 Hz) or beyond its channel count.
    if (!meter ||
        ebur128_add_frames_float(meter.get(), interleaved.data(), frames) != EBUR128_SUCCESS) {
        return m;
    }
    double lufs = 0.0;
    // Sound that is gated out entirely comes back as minus infinity, and the default of -200 then
    // stays.
    if (ebur128_loudness_global(meter.get(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs)) {
        m.loudnessLufs = static_cast<float>(lufs);
    }
    double truePeak = 0.0;
    for (unsigned c = 0; c < static_cast<unsigned>(channels); ++c) {
        double channelPeak = 0.0;
        if (ebur128_true_peak(meter.get(), c, &channelPeak) == EBUR128_SUCCESS) {
            truePeak = std::max(truePeak, channelPeak);
        }
    }
    m.truePeak = static_cast<float>(truePeak);
    m.truePeakDb = ToDb(m.truePeak);
    return m;
}

}  // namespace hk
