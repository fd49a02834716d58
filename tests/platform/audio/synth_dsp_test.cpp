// The synthesis building blocks: pitch, envelopes, filters, and the mix buffer's wrap and fade.

#include "platform/audio/synth_dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace hk::synth {
namespace {

// Divides by the size without a check, so the list must not be empty.
float RmsOf(const std::vector<float>& s) {
    double sum = 0.0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

// ---- Pitch ----

TEST(SynthPitch, MidiNotesAreEqualTempered) {
    struct Case {
        float note, hz;
    };
    // An octave is 12 notes and doubles the pitch, so 57 and 81 are half and twice 440 Hz.
    // Fractions count too: 69.5 is 440 * 2^(0.5 / 12), about 452.893 Hz.
    for (const Case& c : {Case{69, 440.0f}, Case{57, 220.0f}, Case{81, 880.0f}, Case{60, 261.626f},
                          Case{69.5f, 452.893f}})
        EXPECT_NEAR(MidiToHz(c.note), c.hz, 0.01f) << c.note;
}

TEST(SynthPitch, OscillatorRunsAtItsFrequency) {
    for (double hz : {55.0, 441.0, 3000.0}) {
        Oscillator osc;
        osc.SetHz(hz);
        // A sine changes sign twice per cycle and the loop spans one second, so 55 Hz should give
        // 110 crossings. The slack of one covers a crossing that falls at either edge of that
        // second.
        int crossings = 0;
        float last = osc.Next();
        for (int i = 1; i < kSampleRate; ++i) {
            const float v = osc.Next();
            // Zero counts as positive on both sides, so a sample of exactly 0 is not counted as
            // two crossings.
            if ((last < 0.0f) != (v < 0.0f)) ++crossings;
            last = v;
        }
        EXPECT_NEAR(crossings, 2.0 * hz, 1.0) << hz;
    }
}

TEST(SynthPitch, WavetablesPeakAtOne) {
    for (const Wavetable* table : {&Wavetable::Sine(), &Wavetable::Saw()}) {
        float peak = 0.0f;
        // 4096 steps of 2^20 cover the whole 32-bit phase range once without overflowing.
        for (uint32_t p = 0; p < 4096; ++p) peak = std::max(peak, std::fabs(table->At(p << 20)));
        EXPECT_NEAR(peak, 1.0f, 1e-3f);
    }
}

// ---- Envelopes ----

TEST(SynthEnvelope, RisesHoldsDecaysAndReleases) {
    // On this timeline the attack ends at 0.01 s, the hold at 0.02 s, and the decay then falls
    // towards 0.2 until the release at 0.5 s.
    Envelope e;
    e.attackSeconds = 0.01f;
    e.holdSeconds = 0.01f;
    e.decaySeconds = 0.1f;
    e.sustainLevel = 0.2f;
    e.releaseAt = 0.5f;
    e.releaseSeconds = 0.05f;
    EnvelopeRunner run(e);
    std::vector<float> level;
    for (size_t i = 0; i < Samples(0.7f); ++i) level.push_back(run.Next());
    // Reads the last level produced before time t, so at(0.01f) is the final attack sample. t must
    // span at least one sample, or the unsigned index wraps.
    auto at = [&](float t) { return level[Samples(t) - 1]; };
    EXPECT_NEAR(at(0.005f), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(at(0.01f), 1.0f);
    EXPECT_FLOAT_EQ(at(0.02f), 1.0f);
    EXPECT_NEAR(at(0.12f), 0.2f + 0.8f / std::exp(1.0f), 0.01f);  // one decay time in
    // The decay has run for 4.8 time constants by now, leaving 0.8 * e^-4.8, about 0.007, above
    // the sustain level.
    EXPECT_NEAR(at(0.5f), 0.2f, 0.01f);
    EXPECT_NEAR(at(0.55f), at(0.5f) / std::exp(1.0f), 0.01f);
}

// ---- Filters ----

TEST(SynthFilter, StateVariableSeparatesLowFromHigh) {
    // The filter leaves its outputs in members after each Process call; the member pointer picks
    // which one to measure. A result of 1 means the tone passed at its full level.
    auto through = [](float toneHz, float cutoffHz, float StateVariableFilter::*output) {
        StateVariableFilter f;
        f.Set(cutoffHz, 0.7f);
        Oscillator osc;
        osc.SetHz(toneHz);
        std::vector<float> out;
        for (int i = 0; i < kSampleRate / 2; ++i) {
            f.Process(osc.Next());
            if (i > kSampleRate / 10) out.push_back(f.*output);  // after it settles
        }
        return RmsOf(out) / std::sqrt(0.5f);  // gain against the sine's own level
    };
    EXPECT_GT(through(100.0f, 2000.0f, &StateVariableFilter::low), 0.95f);
    // The tone is 16 times the cutoff, and a two-pole low pass falls with the square of that
    // ratio: about 1/256, or 0.004.
    EXPECT_LT(through(8000.0f, 500.0f, &StateVariableFilter::low), 0.01f);
    EXPECT_GT(through(8000.0f, 500.0f, &StateVariableFilter::high), 0.95f);
    EXPECT_GT(through(1000.0f, 1000.0f, &StateVariableFilter::band), 0.6f);
    EXPECT_LT(through(100.0f, 5000.0f, &StateVariableFilter::band), 0.05f);
}

// ---- Mixing ----

TEST(SynthMix, NotesPastTheEndWrapOnlyWhenAsked) {
    for (bool wrap : {true, false}) {
        MixBuffer out(100, wrap);
        // Ten of the twenty samples fit at 90 to 99. The other ten land on 0 to 9 when wrapping
        // and are dropped otherwise, while sample 50 is out of reach either way.
        out.Add(90, 20, [] { return 1.0f; });
        EXPECT_GT(out.samples()[95], 0.9f);
        EXPECT_EQ(out.samples()[5] > 0.0f, wrap) << "wrap " << wrap;
        EXPECT_EQ(out.samples()[50], 0.0f);

        MixBuffer copy(100, wrap);
        copy.AddSamples(90, std::vector<float>(20, 1.0f));
        EXPECT_EQ(copy.samples()[5] > 0.0f, wrap) << "wrap " << wrap;
        EXPECT_EQ(copy.samples()[50], 0.0f);
    }
}

TEST(SynthMix, AddFadesTheLastMillisecondsOut) {
    MixBuffer out(Samples(1.0f), false);
    out.Add(0, out.size(), [] { return 1.0f; });
    const std::vector<float>& s = out.samples();
    EXPECT_FLOAT_EQ(s[Samples(0.5f)], 1.0f);
    EXPECT_LT(s.back(), 0.001f);
    // ASSERT stops at the first rise instead of reporting every sample after it. The bound i + 1
    // keeps the neighbour inside the buffer.
    for (size_t i = s.size() - Samples(0.03f); i + 1 < s.size(); ++i) ASSERT_GE(s[i], s[i + 1]);
}

TEST(SynthMix, CacheRendersEachKeyOnce) {
    MixBuffer out(1000, true);
    NoteCache cache;
    int renders = 0;
    // Draws into the buffer it is given, from position 0; placing the note in out is left to the
    // cache.
    auto note = [&](MixBuffer& b) {
        ++renders;
        b.Add(0, 10, [] { return 0.25f; });
    };
    cache.Add(out, 0, {1, 60, 0, 0}, 0.01f, note);
    cache.Add(out, 500, {1, 60, 0, 0}, 0.01f, note);
    cache.Add(out, 995, {1, 62, 0, 0}, 0.01f, note);
    EXPECT_EQ(renders, 2);
    // Sample 6 lies past the five samples, 0 to 4, that the note at 995 wraps onto, so just the
    // first note is heard here. Sample 2 has both: 0.25 + 0.25.
    EXPECT_FLOAT_EQ(out.samples()[6], 0.25f);
    EXPECT_FLOAT_EQ(out.samples()[506], 0.25f);
    EXPECT_FLOAT_EQ(out.samples()[2], 0.5f);  // the note at 995 rang on into the start
}

TEST(SynthMix, NormalizeReachesThePeakAndLeavesSilenceAlone) {
    std::vector<float> s{0.1f, -0.4f, 0.2f};
    // The peak is taken by magnitude: -0.4 is the loudest sample, so the gain is 0.8 / 0.4 = 2 and
    // signs are kept.
    NormalizePeak(s, 0.8f);
    EXPECT_FLOAT_EQ(s[1], -0.8f);
    EXPECT_FLOAT_EQ(s[0], 0.2f);
    // With a peak of 0, a gain of 0.8 / peak would turn the samples into NaN.
    std::vector<float> quiet(4, 0.0f);
    NormalizePeak(quiet, 0.8f);
    EXPECT_EQ(quiet, std::vector<float>(4, 0.0f));
}

}  // namespace
}  // namespace hk::synth
