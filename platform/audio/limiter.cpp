#include "platform/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace hk {

Limiter::Limiter(int sampleRate, int channels, LimiterSettings settings)
    : channels_(std::max(1, channels)),
      window_(std::max(1, static_cast<int>(std::lround(settings.lookaheadSeconds *
                                                       static_cast<float>(sampleRate))))),
      ceiling_(std::pow(10.0f, std::min(settings.ceilingDb, 0.0f) / 20.0f)) {
    // Each frame closes this share of the gap to 1: about 95% of it over the release time.
    const float frames = std::max(1.0f, settings.releaseSeconds * static_cast<float>(sampleRate));
    releaseStep_ = 1.0f - std::exp(std::log(0.05f) / frames);
    delay_.assign(static_cast<size_t>(window_ * channels_), 0.0f);
    needed_.assign(static_cast<size_t>(window_) + 1, Need{0, 1.0f});
    recent_.assign(static_cast<size_t>(window_), 1.0f);
    recentSum_ = static_cast<double>(window_);
}

void Limiter::Process(float* interleaved, int frames) {
    for (int f = 0; f < frames; ++f) {
        float* x = interleaved + static_cast<size_t>(f) * static_cast<size_t>(channels_);
        float peak = 0.0f;
        for (int c = 0; c < channels_; ++c) {
            const float v = std::isfinite(x[c]) ? std::fabs(x[c]) : 0.0f;
            peak = std::max(peak, v);
        }
        const float need = peak > ceiling_ ? ceiling_ / peak : 1.0f;

        // The lowest need from this frame back to the one leaving the delay line now. The frames
        // that left the window go first, so the ring has room for this one.
        const int ring = window_ + 1;
        while (neededCount_ > 0 &&
               needed_[static_cast<size_t>(neededFront_)].frame < frame_ - window_) {
            neededFront_ = neededFront_ + 1 == ring ? 0 : neededFront_ + 1;
            --neededCount_;
        }
        const auto at = [&](int i) -> Need& {
            const int slot = neededFront_ + i;
            return needed_[static_cast<size_t>(slot >= ring ? slot - ring : slot)];
        };
        while (neededCount_ > 0 && at(neededCount_ - 1).gain >= need) --neededCount_;
        at(neededCount_++) = Need{frame_, need};
        const float lowest = at(0).gain;

        // Down at once to what is needed, back up slowly.
        released_ = std::min(lowest, released_ + (1.0f - released_) * releaseStep_);

        // The average of the last window of released gains: each is at most what the frame
        // leaving the delay line needs (it lay in each one's span), so their average is too.
        const size_t slot = static_cast<size_t>(frame_ % window_);
        recentSum_ += static_cast<double>(released_) - static_cast<double>(recent_[slot]);
        recent_[slot] = released_;
        gain_ = static_cast<float>(recentSum_ / static_cast<double>(window_));

        // Swap this frame into the delay line, the frame one window old out.
        float* delayed =
            delay_.data() + static_cast<size_t>(delayAt_) * static_cast<size_t>(channels_);
        for (int c = 0; c < channels_; ++c) {
            const float in = std::isfinite(x[c]) ? x[c] : 0.0f;
            const float out = delayed[c] * gain_;
            delayed[c] = in;
            // Rounding of the running sum aside, it is inside already; the clamp makes it certain.
            x[c] = std::clamp(out, -ceiling_, ceiling_);
        }
        delayAt_ = (delayAt_ + 1) % window_;
        ++frame_;
    }
}

void LimitLoop(std::vector<float>& samples, int sampleRate, LimiterSettings settings) {
    if (samples.empty()) return;
    Limiter limiter(sampleRate, 1, settings);
    const size_t n = samples.size();
    const size_t lag = static_cast<size_t>(limiter.latencyFrames());
    // Warm up on the clip's last second or so (the release's memory), then the clip, then its
    // first look-ahead once more to push the end out of the delay line.
    const size_t warm = std::min(n, static_cast<size_t>(sampleRate) + lag);
    std::vector<float> run;
    run.reserve(warm + n + lag);
    run.insert(run.end(), samples.end() - static_cast<std::ptrdiff_t>(warm), samples.end());
    for (size_t i = 0; i < n + lag; ++i) run.push_back(samples[i % n]);
    limiter.Process(run.data(), static_cast<int>(run.size()));
    for (size_t i = 0; i < n; ++i) samples[i] = run[warm + lag + i];
}

}  // namespace hk
