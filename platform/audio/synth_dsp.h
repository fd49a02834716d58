#pragma once
// Building blocks of the game's sound synthesis: table oscillators, envelopes, filters, noise and
// plucked strings. Everything is deterministic: the same calls give the same samples. The hot
// paths are inline and avoid per-sample transcendental calls, so all the game's sounds can be
// made at start-up in a fraction of a second.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

namespace hk::synth {

inline constexpr int kSampleRate = 44100;
inline constexpr float kPi = 3.14159265358979f;

/// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz); fractional notes detune.
float MidiToHz(float note);
/// Samples in `seconds` at the synthesis rate.
inline size_t Samples(float seconds) {
    return seconds <= 0.0f ? 0 : static_cast<size_t>(seconds * kSampleRate + 0.5f);
}
/// Per-sample factor of an exponential decay that falls to 1/e in `seconds`.
float DecayFactor(float seconds);

// ---- Wavetables and oscillators ----

/// One period of a waveform: 4096 points plus a guard point for interpolation.
class Wavetable {
public:
    static constexpr int kBits = 12;
    static constexpr int kSize = 1 << kBits;

    /// Sum of harmonics: amplitudes[k] belongs to harmonic k + 1; the result peaks at 1.
    explicit Wavetable(std::initializer_list<float> amplitudes);
    explicit Wavetable(const std::vector<float>& amplitudes);

    /// Value at a phase given as a 32-bit fraction of a turn, linearly interpolated.
    float At(uint32_t phase) const {
        const uint32_t i = phase >> (32 - kBits);
        const float f = static_cast<float>(phase & ((1u << (32 - kBits)) - 1u)) *
                        (1.0f / static_cast<float>(1u << (32 - kBits)));
        return points_[i] + (points_[i + 1] - points_[i]) * f;
    }

    /// A pure sine.
    static const Wavetable& Sine();
    /// A soft sawtooth of 24 harmonics, dark enough for notes up to ~900 Hz without aliasing.
    static const Wavetable& Saw();

private:
    std::vector<float> points_;
};

/// 32-bit phase step per sample for a frequency.
inline uint32_t PhaseStep(double hz) {
    const double turns = hz / kSampleRate;
    return static_cast<uint32_t>(static_cast<int64_t>(turns * 4294967296.0));
}
/// Phase offset for a modulation given in radians (phase modulation / FM).
inline uint32_t RadiansToPhase(float radians) {
    return static_cast<uint32_t>(static_cast<int64_t>(radians * 683565275.6f));
}

/// Table oscillator with a 32-bit phase accumulator.
struct Oscillator {
    const Wavetable* table = &Wavetable::Sine();
    uint32_t phase = 0;
    uint32_t step = 0;

    void SetHz(double hz) { step = PhaseStep(hz); }
    float Next() {
        const float v = table->At(phase);
        phase += step;
        return v;
    }
    /// Next value with its phase pushed by `offset` (for FM).
    float Next(uint32_t offset) {
        const float v = table->At(phase + offset);
        phase += step;
        return v;
    }
};

/// Sine value at a 32-bit phase.
inline float SineAt(uint32_t phase) {
    return Wavetable::Sine().At(phase);
}

// ---- Noise ----

/// White noise from a 32-bit xorshift generator: cheap, seeded, in [-1, 1).
struct Noise {
    uint32_t state = 0x9E3779B9u;

    explicit Noise(uint32_t seed = 1) : state(seed * 2654435761u + 0x9E3779B9u) {
        if (state == 0) state = 1;
    }
    uint32_t NextBits() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    float Next() {
        return static_cast<float>(static_cast<int32_t>(NextBits())) * (1.0f / 2147483648.0f);
    }
};

// ---- Envelopes ----

/// Attack, hold at full level, then exponential release; Next() gives the level per sample.
struct Envelope {
    float attackSeconds = 0.005f;
    float holdSeconds = 0.0f;     // at full level after the attack
    float decaySeconds = 0.2f;    // 1/e time after the hold
    float sustainLevel = 0.0f;    // level the decay heads towards
    float releaseAt = 1e9f;       // seconds from the start at which the release begins
    float releaseSeconds = 0.1f;  // 1/e time of the release
};

/// Incremental version of an Envelope: one multiply and a branch per sample.
class EnvelopeRunner {
public:
    explicit EnvelopeRunner(const Envelope& e);
    float Next() {
        if (n_ >= releaseStart_) {
            level_ *= releaseMul_;
        } else if (n_ < attackEnd_) {
            level_ = static_cast<float>(n_ + 1) * attackStep_;
        } else if (n_ >= holdEnd_) {
            level_ = e_.sustainLevel + (level_ - e_.sustainLevel) * decayMul_;
        } else {
            level_ = 1.0f;
        }
        ++n_;
        return level_;
    }

private:
    Envelope e_;
    size_t n_ = 0;
    size_t attackEnd_ = 0;
    size_t holdEnd_ = 0;
    size_t releaseStart_ = 0;
    float level_ = 0.0f;
    float decayMul_ = 1.0f;
    float releaseMul_ = 1.0f;
    float attackStep_ = 1.0f;
};

// ---- Filters ----

/// One-pole low-pass.
struct OnePoleLowPass {
    float a = 1.0f;
    float y = 0.0f;

    void SetCutoff(float hz);
    float Process(float x) {
        y += a * (x - y);
        return y;
    }
};

/// State-variable filter (trapezoidal): low-, band- and high-pass outputs from one state.
class StateVariableFilter {
public:
    /// Sets the cutoff (Hz, kept below Nyquist) and the resonance Q (0.5 is soft, 10 rings).
    void Set(float hz, float q);
    void Process(float x) {
        const float v3 = x - ic2_;
        const float v1 = a1_ * ic1_ + a2_ * v3;
        const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        low = v2;
        band = v1;
        high = x - k_ * v1 - v2;
    }

    float low = 0.0f;
    float band = 0.0f;
    float high = 0.0f;

private:
    float a1_ = 1.0f, a2_ = 0.0f, a3_ = 0.0f, k_ = 1.0f;
    float ic1_ = 0.0f, ic2_ = 0.0f;
};

// ---- Plucked string ----

/// Karplus-Strong string: a noise burst circulating in a damped delay line.
class PluckedString {
public:
    /// `brightness` 0..1 shapes the excitation; `sustainSeconds` is the 1/e decay time.
    PluckedString(float hz, float brightness, float sustainSeconds, uint32_t seed);
    float Next() {
        const size_t j = index_ + 1 == line_.size() ? 0 : index_ + 1;
        const float out = line_[index_];
        line_[index_] = (out + line_[j]) * 0.5f * loss_;
        index_ = j;
        return out;
    }

private:
    std::vector<float> line_;
    size_t index_ = 0;
    float loss_ = 1.0f;
};

// ---- Mixing ----

/// A mono buffer that notes are added to; with `wrap`, what runs past the end continues at the
/// start, so a loop has no seam.
class MixBuffer {
public:
    MixBuffer(size_t samples, bool wrap) : samples_(samples, 0.0f), wrap_(wrap) {}

    /// Adds `count` samples made by `make()` from sample `start` on. The last few milliseconds
    /// fade out, so a note cut short ends without a click.
    template <class Make>
    void Add(size_t start, size_t count, Make&& make) {
        const size_t n = samples_.size();
        if (n == 0) return;
        if (!wrap_) {
            if (start >= n) return;
            count = std::min(count, n - start);
        }
        size_t pos = start % n;
        float* data = samples_.data();
        const size_t fade = std::min(count / 4, kFadeSamples);
        const size_t body = count - fade;
        for (size_t i = 0; i < body; ++i) {
            data[pos] += make();
            if (++pos == n) pos = 0;
        }
        for (size_t i = fade; i > 0; --i) {
            data[pos] += make() * (static_cast<float>(i) / static_cast<float>(fade + 1));
            if (++pos == n) pos = 0;
        }
    }
    /// Adds ready-made samples from sample `start` on.
    void AddSamples(size_t start, const std::vector<float>& samples);

    size_t size() const { return samples_.size(); }
    std::vector<float>& samples() { return samples_; }

    /// Largest absolute sample.
    float Peak() const;
    /// Sum of squared samples.
    float Energy() const;
    /// Multiplies every sample.
    void Scale(float gain);
    /// Adds another buffer of the same length, scaled.
    void Mix(const MixBuffer& other, float gain);

private:
    static constexpr size_t kFadeSamples = kSampleRate * 3 / 100;
    std::vector<float> samples_;
    bool wrap_;
};

/// Remembers rendered notes by key, so a note played many times is synthesised once.
class NoteCache {
public:
    using Key = std::array<float, 4>;

    /// Adds the note with this key at `start`, rendering it first (into `seconds` of samples
    /// from 0 on) if it has not been rendered before.
    template <class Render>
    void Add(MixBuffer& out, size_t start, const Key& key, float seconds, Render&& render) {
        auto it = notes_.find(key);
        if (it == notes_.end()) {
            MixBuffer note(Samples(seconds), false);
            render(note);
            it = notes_.emplace(key, std::move(note.samples())).first;
        }
        out.AddSamples(start, it->second);
    }

private:
    std::map<Key, std::vector<float>> notes_;
};

/// Scales the samples so the loudest one reaches `peak` (silence stays silence).
void NormalizePeak(std::vector<float>& samples, float peak);

}  // namespace hk::synth
