#pragma once
// Measures of a stretch of sound: its peak and true peak, its RMS level and its integrated
// loudness in LUFS (ITU-R BS.1770 through libebur128: K-weighted, 400 ms blocks overlapping by
// three quarters, gated at -70 LUFS and 10 LU under the ungated level; the true peak between the
// samples, oversampled four times below 96 kHz). For the mix a recording captured, and for tests
// that listen: a library of its own (hexkeep_loudness) that the game never links.

#include <cstdint>
#include <vector>

namespace hk {

struct SoundMeasure {
    float peak = 0.0f;               // the largest sample value, 0..
    float peakDb = -200.0f;          // dBFS
    float truePeak = 0.0f;           // the largest value between the samples too, 0..
    float truePeakDb = -200.0f;      // dBTP
    float rmsDb = -200.0f;           // dBFS, over every sample of every channel
    float loudnessLufs = -200.0f;    // integrated; -200 when every block was gated out
    int64_t samplesAtFullScale = 0;  // samples whose size was 1 or more
    double seconds = 0.0;
};

/// Measures interleaved samples of `channels` channels at `sampleRate` (channels in BS.1770's
/// order: left, right, centre, low frequencies (not counted), left and right surround).
SoundMeasure MeasureSound(const std::vector<float>& interleaved, int channels, int sampleRate);

/// Decibels of a sample value or a power ratio's square root: 20 log10(v), -200 for 0.
float ToDb(float value);

}  // namespace hk
