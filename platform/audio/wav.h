#pragma once
// Wave files: the game writes what it mixed to one (32-bit float) as a recorded run goes, the
// sound gallery writes its sounds to 16-bit ones, and both are read back to measure them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/outside_files.h"

namespace hk {

struct WavData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved, -1..1 for 16-bit files
};

/// How a wave file keeps its samples.
enum class WavSamples { Float32, Pcm16 };

/// Interleaved samples written to a wave file as they come, so that a long recording never lives
/// in memory. The header's sizes are 32 bits: a file holds at most MaxDataBytes of samples, and
/// past that the writer takes no more (its file stays valid, with what fitted). 16-bit samples
/// are clamped to full scale, NaN written as silence.
class WavWriter {
public:
    /// The most sample bytes a wave file's sizes can count, in whole frames.
    static uint64_t MaxDataBytes(int channels, WavSamples format);

    /// Opens `path` for `flag`, as OutputFile does; false with one line.
    bool Open(const std::string& path, std::string_view flag, std::string* error);
    /// The format, before the first Write; `maxDataBytes` 0 is MaxDataBytes (tests give less).
    void Begin(int channels, int sampleRate, WavSamples format, uint64_t maxDataBytes = 0);
    /// Adds interleaved samples. False once the file is full (what fitted is written; `full()`
    /// tells) or a write failed.
    bool Write(const float* samples, size_t count);
    bool full() const { return full_; }
    /// Sample bytes written so far.
    uint64_t dataBytes() const { return dataBytes_; }
    /// Puts the sizes in the header and closes the file; false with one line.
    bool Finish(std::string* error);

private:
    bool Flush();
    OutputFile file_;
    int channels_ = 2;
    int sampleRate_ = 0;
    WavSamples format_ = WavSamples::Float32;
    uint64_t maxDataBytes_ = 0;
    uint64_t dataBytes_ = 0;
    bool begun_ = false;
    bool started_ = false;  // the file has been emptied for this sound
    bool full_ = false;
    bool failed_ = false;
    std::vector<char> pending_;  // bytes not written yet
};

/// Writes interleaved samples to a new wave file at once; false with `*error` set to one line.
bool WriteWav(const std::string& path, const std::vector<float>& samples, int channels,
              int sampleRate, WavSamples format, std::string* error);
/// Reads a PCM 16-bit or IEEE float wave file; false with `*error` set to one line.
bool ReadWav(const std::string& path, WavData* out, std::string* error);

}  // namespace hk
