#pragma once
// Measures of a stretch of sound: its peak, its RMS level and its integrated loudness in LUFS
// (ITU-R BS.1770: K-weighted, 400 ms blocks overlapping by three quarters, gated at -70 LUFS and
// 10 LU under the ungated level). For the mix a recording captured, and for tests that listen.

#include <cstdint>
#include <vector>

namespace hk {

struct SoundMeasure {
    float peak = 0.0f;               // the largest sample value, 0..
    float peakDb = -200.0f;          // dBFS
    float rmsDb = -200.0f;           // dBFS, over every sample of every channel
    float loudnessLufs = -200.0f;    // integrated; -200 when every block was gated out
    int64_t samplesAtFullScale = 0;  // samples whose size was 1 or more
    double seconds = 0.0;
};

/// Measures interleaved samples of `channels` channels at `sampleRate`.
SoundMeasure MeasureSound(const std::vector<float>& interleaved, int channels, int sampleRate);

/// Decibels of a sample value or a power ratio's square root: 20 log10(v), -200 for 0.
float ToDb(float value);

}  // namespace hk
