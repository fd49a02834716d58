#pragma once
// Wave files: the game writes what it mixed to one (32-bit float) when a run is recorded, and
// reads them back (float or 16-bit) to measure them.

#include <string>
#include <vector>

namespace hk {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved, -1..1 for 16-bit files
};

/// Writes interleaved float samples; false with `*error` set to one line.
bool WriteWav(const std::string& path, const std::vector<float>& samples, int channels,
              int sampleRate, std::string* error);
/// Reads a PCM 16-bit or IEEE float wave file; false with `*error` set to one line.
bool ReadWav(const std::string& path, WavData* out, std::string* error);

}  // namespace hk
