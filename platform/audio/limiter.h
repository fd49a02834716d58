#pragma once
// The limiter on the final mix: it turns the whole mix down just before a peak would pass the
// ceiling and lets it come back up over its release time, so that loud moments stay loud and
// nothing ever clips. It looks ahead by a few milliseconds (the mix leaves it that much later):
// the gain for a sample is the lowest that any sample up to one look-ahead later needs, smoothed
// over the look-ahead, so the output never passes the ceiling and the gain never jumps.
// Interleaved samples of any channel count; one gain for all channels, so the stereo image holds.

#include <cstdint>
#include <vector>

namespace hk {

struct LimiterSettings {
    float ceilingDb = -1.0f;          // the loudest the output may be, dBFS
    float lookaheadSeconds = 0.005f;  // also the delay it adds
    float releaseSeconds = 0.15f;     // to win back most of a reduction
};

class Limiter {
public:
    Limiter(int sampleRate, int channels, LimiterSettings settings = {});

    /// Limits `frames` frames in place (they come out one look-ahead later).
    void Process(float* interleaved, int frames);
    /// The gain applied to the last frame out, 0..1.
    float gain() const { return gain_; }
    /// The ceiling as a sample value.
    float ceiling() const { return ceiling_; }
    /// Frames the output lags the input.
    int latencyFrames() const { return window_; }

private:
    int channels_;
    int window_;  // look-ahead in frames, at least 1
    float ceiling_;
    float releaseStep_;  // share of the way back to 1 the gain may go each frame
    float released_ = 1.0f;
    float gain_ = 1.0f;

    // The input delayed by window_ frames, a ring of window_ frames.
    std::vector<float> delay_;
    int delayAt_ = 0;
    // The sliding minimum of the needed gain over the window: (frame number, gain), the gains
    // rising from the front. It holds frames frame_ - window_ to frame_ at most, so a ring of
    // window_ + 1 made here is all it ever needs: Process runs in the audio callback and never
    // allocates.
    struct Need {
        int64_t frame;
        float gain;
    };
    std::vector<Need> needed_;
    int neededFront_ = 0;
    int neededCount_ = 0;
    // The released gains of the last window_ frames, and their sum for the moving average.
    std::vector<float> recent_;
    double recentSum_ = 0.0;
    int64_t frame_ = 0;
};

/// Limits a looping mono clip in place, seamlessly: the limiter hears the clip's end before its
/// start and its start again after its end, and its delay is taken out, so the loop point stays
/// where it was and nothing jumps there.
void LimitLoop(std::vector<float>& samples, int sampleRate, LimiterSettings settings = {});

}  // namespace hk
