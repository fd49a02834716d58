/*
 * Turns musical quantities (note numbers, seconds, hertz) into the per-sample constants used by
 * the inline oscillators, envelopes and filters, and fills the tables and delay lines they read.
 * The exp, tan and sin calls are made here while a note or table is set up, or when a cutoff
 * changes, so the sample loops are left with multiplies and adds. MixBuffer then gathers the
 * finished notes, either clipped at its end or wrapped round to its start.
 */
#include "platform/audio/synth_dsp.h"

#include <algorithm>

namespace hk::synth {

float MidiToHz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}

float DecayFactor(float seconds) {
    // A time of zero gives factor 0, so the level drops to its target in one sample and the
    // division below is never by zero.
    if (seconds <= 0.0f) return 0.0f;
    return std::exp(-1.0f / (seconds * static_cast<float>(kSampleRate)));
}

// ---- Wavetables ----

Wavetable::Wavetable(std::initializer_list<float> amplitudes)
    : Wavetable(std::vector<float>(amplitudes)) {}

Wavetable::Wavetable(const std::vector<float>& amplitudes) : points_(kSize + 1, 0.0f) {
    for (int i = 0; i < kSize; ++i) {
        const double x = 2.0 * 3.14159265358979323846 * i / kSize;
        double sum = 0.0;
        for (size_t k = 0; k < amplitudes.size(); ++k)
            sum += amplitudes[k] * std::sin(static_cast<double>(k + 1) * x);
        points_[i] = static_cast<float>(sum);
    }
    float peak = 0.0f;
    for (float p : points_) peak = std::max(peak, std::fabs(p));
    if (peak > 0.0f)
        for (float& p : points_) p /= peak;
    // At() reads points_[i + 1] even for the last index 4095; repeating the first point lets the
    // interpolation cross the end of the period without a step.
    points_[kSize] = points_[0];
}

const Wavetable& Wavetable::Sine() {
    static const Wavetable table({1.0f});
    return table;
}

const Wavetable& Wavetable::Saw() {
    static const Wavetable table = [] {
        std::vector<float> a;
        for (int k = 1; k <= 24; ++k) {
            // A gentle roll-off on top of 1/k keeps the top harmonics from buzzing.
            const float rolloff = 1.0f / (1.0f + static_cast<float>(k * k) / 150.0f);
            a.push_back(rolloff / static_cast<float>(k));
        }
        return Wavetable(a);
    }();
    return table;
}

// ---- Envelopes ----

EnvelopeRunner::EnvelopeRunner(const Envelope& e)
    : e_(e),
      attackEnd_(Samples(e.attackSeconds)),
      holdEnd_(Samples(e.attackSeconds + e.holdSeconds)),
      releaseStart_(Samples(e.releaseAt)),
      decayMul_(DecayFactor(e.decaySeconds)),
      releaseMul_(DecayFactor(e.releaseSeconds)),
      attackStep_(attackEnd_ > 0 ? 1.0f / static_cast<float>(attackEnd_) : 1.0f) {
    // With no attack, Next() never enters the ramp branch. If there is no hold either, the decay
    // starts from this level, which would otherwise be 0 and leave out the onset.
    if (attackEnd_ == 0) level_ = 1.0f;
}

// ---- Filters ----

void OnePoleLowPass::SetCutoff(float hz) {
    a = 1.0f - std::exp(-2.0f * kPi * hz / static_cast<float>(kSampleRate));
}

void StateVariableFilter::Set(float hz, float q) {
    const float nyquistSafe = 0.45f * static_cast<float>(kSampleRate);
    // The tangent below grows without bound towards half the sample rate, so the cutoff stops at
    // 0.45 of the rate, 19845 Hz.
    const float f = std::clamp(hz, 10.0f, nyquistSafe);
    const float g = std::tan(kPi * f / static_cast<float>(kSampleRate));
    k_ = 1.0f / std::max(q, 0.1f);
    a1_ = 1.0f / (1.0f + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

// ---- Plucked string ----

PluckedString::PluckedString(float hz, float brightness, float sustainSeconds, uint32_t seed) {
    const float period = static_cast<float>(kSampleRate) / std::max(hz, 20.0f);
    // The line holds one period, rounded to whole samples: 440 Hz gives 100.2, so 100. Two is the
    // least that Next() can average.
    line_.resize(std::max<size_t>(2, static_cast<size_t>(period + 0.5f)));
    // The averaging filter alone loses high partials fast; the loss factor sets the overall
    // ring time, measured in trips round the line.
    loss_ = std::pow(DecayFactor(sustainSeconds), static_cast<float>(line_.size()));
    Noise noise(seed);
    OnePoleLowPass soften;
    soften.SetCutoff(300.0f + 9000.0f * std::clamp(brightness, 0.0f, 1.0f));
    float mean = 0.0f;
    for (float& s : line_) {
        s = soften.Process(noise.Next());
        mean += s;
    }
    mean /= static_cast<float>(line_.size());
    float peak = 0.0f;
    for (float& s : line_) {
        s -= mean;  // no offset left ringing
        peak = std::max(peak, std::fabs(s));
    }
    if (peak > 0.0f)
        for (float& s : line_) s /= peak;
}

// ---- Mixing ----

float MixBuffer::Peak() const {
    float peak = 0.0f;
    for (float s : samples_) peak = std::max(peak, std::fabs(s));
    return peak;
}

float MixBuffer::Energy() const {
    double sum = 0.0;
    for (float s : samples_) sum += static_cast<double>(s) * s;
    return static_cast<float>(sum);
}

void MixBuffer::Scale(float gain) {
    for (float& s : samples_) s *= gain;
}

void MixBuffer::AddSamples(size_t start, const std::vector<float>& samples) {
    const size_t n = samples_.size();
    if (n == 0) return;
    size_t count = samples.size();
    if (!wrap_) {
        if (start >= n) return;
        count = std::min(count, n - start);
    }
    // Copies in runs that stop at the buffer's end. With n = 100, start = 90 and 25 samples, 10 go
    // to 90..99 and 15 to 0..14. Without wrap, count was cut above, so there is a single run.
    size_t pos = start % n;
    size_t i = 0;
    while (i < count) {
        const size_t run = std::min(count - i, n - pos);
        for (size_t k = 0; k < run; ++k) samples_[pos + k] += samples[i + k];
        i += run;
        pos = 0;
    }
}

void MixBuffer::Mix(const MixBuffer& other, float gain) {
    const size_t n = std::min(samples_.size(), other.samples_.size());
    for (size_t i = 0; i < n; ++i) samples_[i] += other.samples_[i] * gain;
}

void NormalizePeak(std::vector<float>& samples, float peak) {
    float loudest = 0.0f;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    // Silence returns here, before the division by the loudest sample.
    if (loudest <= 0.0f) return;
    const float gain = peak / loudest;
    for (float& s : samples) s *= gain;
}

}  // namespace hk::synth
