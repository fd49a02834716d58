/*
 * Renders each siege effect into a vector of mono samples. RenderEffect picks the recipe for an
 * enumerator; the recipe sizes a MixBuffer from EffectSeconds, adds its layers one over another,
 * scales the sum to a fixed peak and moves the samples out. A layer is mostly a lambda called once
 * per sample, with its oscillators, filters and decaying levels held in locals around it, so
 * recipes share no running state. AddSiegeEffects gives the bank the length from EffectSeconds
 * before anything is rendered, so the two must stay in step.
 */
#include "siege/sound/siege_effects.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/audio/synth_dsp.h"
#include "platform/audio/synth_instruments.h"

namespace hk::siege {

using namespace synth;

// The one source of an effect's length: the recipes allocate from it and the bank is told the same
// figure, so a new duration belongs here and not in a recipe. Layer times inside the recipes are
// written separately and do not stretch with it. A value outside the enum gives 0.
float EffectSeconds(SiegeEffect effect) {
    switch (effect) {
        case SiegeEffect::BowRelease:
            return 0.5f;
        case SiegeEffect::ArrowHit:
            return 0.35f;
        case SiegeEffect::SpiderDeath:
            return 0.9f;
        case SiegeEffect::PrincessScream:
            return 1.5f;
        case SiegeEffect::GameOver:
            return 3.4f;
        case SiegeEffect::GameOverToll:
            return 5.0f;
        case SiegeEffect::BloodSplash:
            return 0.55f;
        case SiegeEffect::UiClick:
            return 0.08f;
    }
    return 0.0f;
}

namespace {

/// A sine whose frequency glides from `fromHz` to `toHz` (1/e time `glide`) while its level
/// decays (1/e time `decay`).
void Blip(MixBuffer& out, size_t start, float seconds, float fromHz, float toHz, float glide,
          float decay, float amp) {
    Oscillator osc;
    const float glideMul = DecayFactor(glide);
    const float levelMul = DecayFactor(decay);
    float g = 1.0f, level = 1.0f;
    size_t n = 0;
    out.Add(start, Samples(seconds), [&] {
        // g starts at 1, so the first pitch is exactly fromHz, and it closes on toHz without
        // reaching it. For 230 to 70 Hz with a glide of 0.025 s, the pitch after 25 ms is about 70
        // + 160 * 0.37 = 129 Hz. Setting it every eighth sample saves work. With fromHz equal to
        // toHz the glide time has no effect.
        if (n++ % 8 == 0) osc.SetHz(toHz + (fromHz - toHz) * g);
        const float s = osc.Next() * level * amp;
        g *= glideMul;
        level *= levelMul;
        // Two milliseconds of fade-in keep the onset from clicking.
        return n < 88 ? s * static_cast<float>(n) / 88.0f : s;
    });
}

// ---- Bowman and arrows ----

std::vector<float> BowRelease() {
    MixBuffer out(Samples(EffectSeconds(SiegeEffect::BowRelease)), false);
    // The string's twang: a soft sawtooth bending down onto its pitch.
    {
        Oscillator string;
        string.table = &Wavetable::Saw();
        Oscillator wobble;
        wobble.SetHz(27.0);
        OnePoleLowPass tone;
        tone.SetCutoff(2200.0f);
        const float levelMul = DecayFactor(0.085f);
        const float bendMul = DecayFactor(0.012f);
        // The bend starts the string 30 percent sharp, near 148 * 1.3 = 192 Hz, and shrinks to 1/e
        // every 12 ms. The pitch has therefore settled long before the level, whose time is 85 ms,
        // has died.
        float level = 1.0f, bend = 0.3f;
        size_t n = 0;
        out.Add(0, out.size(), [&] {
            if (n++ % 16 == 0) string.SetHz(148.0 * (1.0 + bend) * (1.0 + 0.012 * wobble.Next()));
            const float s = tone.Process(string.Next()) * level * 0.8f;
            level *= levelMul;
            bend *= bendMul;
            return s;
        });
    }
    // The snap of the release.
    NoiseHit(out, 0, 3500.0f, true, 0.004f, 0.6f, 11);
    // The arrow's whoosh: band-passed noise sweeping down as it leaves.
    {
        Noise noise(12);
        StateVariableFilter band;
        Envelope env;
        env.attackSeconds = 0.025f;
        env.decaySeconds = 0.09f;
        EnvelopeRunner level(env);
        const float sweepMul = DecayFactor(0.12f);
        float sweep = 1.0f;
        size_t n = 0;
        out.Add(Samples(0.01f), out.size(), [&] {
            // The band's centre falls from 3200 Hz towards 600 Hz and passes about 1556 Hz after
            // 0.12 s. The filter is retuned every 16 samples, about 0.36 ms, while sweep itself
            // decays every sample, so changing the interval does not change the speed of the
            // sweep.
            if (n++ % 16 == 0) band.Set(600.0f + 2600.0f * sweep, 1.3f);
            band.Process(noise.Next());
            sweep *= sweepMul;
            return band.band * level.Next() * 1.4f;
        });
    }
    // Scaling comes after the last layer, so the amplitudes above only set the balance between
    // layers; this peak alone sets the loudness. Anything mixed in later would escape the limit.
    NormalizePeak(out.samples(), 0.48f);
    // The samples belong to the local buffer, which is about to be destroyed. Returning them
    // without the move would copy the whole vector.
    return std::move(out.samples());
}

std::vector<float> ArrowHit() {
    MixBuffer out(Samples(EffectSeconds(SiegeEffect::ArrowHit)), false);
    Blip(out, 0, 0.35f, 230.0f, 70.0f, 0.025f, 0.06f, 1.0f);  // thunk
    // Equal start and end pitches make this and the next layer steady tones, so the 1.0 glide time
    // is only a filler.
    Blip(out, 0, 0.2f, 430.0f, 430.0f, 1.0f, 0.035f, 0.4f);   // the shaft's knock
    Blip(out, 0, 0.1f, 1170.0f, 1170.0f, 1.0f, 0.02f, 0.25f);
    {
        Noise noise(21);
        StateVariableFilter impact;
        impact.Set(1800.0f, 0.8f);
        const float mul = DecayFactor(0.012f);
        // With a 1/e time of 12 ms the level is down to about 0.0002 when this layer stops at 0.1
        // s, so its end makes no audible step.
        float level = 0.9f;
        out.Add(0, Samples(0.1f), [&] {
            impact.Process(noise.Next());
            const float s = impact.low * level;
            level *= mul;
            return s;
        });
    }
    {
        // The wet give of the spider's body.
        Noise noise(22);
        StateVariableFilter squish;
        squish.Set(700.0f, 2.0f);
        Envelope env;
        env.attackSeconds = 0.005f;
        env.decaySeconds = 0.05f;
        EnvelopeRunner level(env);
        // Starting 10 ms late lets the hard impact be heard before the soft body sound.
        out.Add(Samples(0.01f), out.size(), [&] {
            squish.Process(noise.Next());
            return squish.band * level.Next() * 0.9f;
        });
    }
    NormalizePeak(out.samples(), 0.45f);
    return std::move(out.samples());
}

// ---- Spiders ----

std::vector<float> SpiderDeath() {
    MixBuffer out(Samples(EffectSeconds(SiegeEffect::SpiderDeath)), false);
    {
        // The screech: FM with an inharmonic modulator, falling and jittering.
        Oscillator carrier;
        Oscillator modulator;
        Noise noise(31);
        OnePoleLowPass jitter;
        // Low-passing the noise at 30 Hz turns it into a slow random wander; raw noise would make
        // the pitch hiss instead of waver.
        jitter.SetCutoff(30.0f);
        OnePoleLowPass tone;
        tone.SetCutoff(5000.0f);
        Envelope env;
        env.attackSeconds = 0.012f;
        env.holdSeconds = 0.1f;
        env.decaySeconds = 0.22f;
        EnvelopeRunner level(env);
        const float fallMul = DecayFactor(0.25f);
        const float indexMul = DecayFactor(0.2f);
        float fall = 1.0f, index = 1.0f, j = 0.0f;
        size_t n = 0;
        out.Add(0, out.size(), [&] {
            j = jitter.Process(noise.Next());
            if (n++ % 16 == 0) {
                // Before jitter, the pitch falls from 1600 Hz towards 500 Hz and is near 905 Hz
                // after 0.25 s. A jitter of 0.1 moves it by 2.5 percent.
                const double hz = (500.0 + 1100.0 * fall) * (1.0 + 0.25 * j);
                carrier.SetHz(hz);
                // The modulator is retuned together with the carrier to hold the 1.41 ratio; a
                // fixed modulator would change the timbre as the screech falls.
                modulator.SetHz(hz * 1.41);
            }
            // The modulation depth eases from 4.0 to 2.5 radians, dulling the screech as it drops.
            // RadiansToPhase converts it to the unit the oscillator takes.
            const float pm = (2.5f + 1.5f * index) * modulator.Next();
            const float s = tone.Process(carrier.Next(RadiansToPhase(pm))) * level.Next() * 0.6f;
            fall *= fallMul;
            index *= indexMul;
            return s;
        });
    }
    {
        // The squelch: noise through a resonant low-pass that gurgles open and shut.
        Noise noise(32);
        StateVariableFilter wet;
        Oscillator gurgle;
        gurgle.SetHz(11.0);
        Envelope env;
        env.attackSeconds = 0.005f;
        env.decaySeconds = 0.25f;
        EnvelopeRunner level(env);
        const float closeMul = DecayFactor(0.3f);
        float open = 1.0f;
        size_t n = 0;
        out.Add(0, out.size(), [&] {
            const float g = gurgle.Next();
            // The gurgle's swing of -1 to 1 is mapped to 0 to 1, so the cutoff never drops below
            // 350 Hz. Its upper limit starts at 2150 Hz and sinks with open, to about 1012 Hz
            // after 0.3 s, so each gurgle opens less than the one before.
            if (n++ % 16 == 0) wet.Set(350.0f + 1800.0f * (0.5f + 0.5f * g) * open, 6.0f);
            wet.Process(noise.Next());
            open *= closeMul;
            return wet.low * level.Next() * 0.3f;
        });
    }
    Blip(out, 0, 0.5f, 120.0f, 80.0f, 0.05f, 0.08f, 0.5f);  // the body's thump
    NormalizePeak(out.samples(), 0.48f);
    return std::move(out.samples());
}

// ---- Princess ----

std::vector<float> PrincessScream() {
    const float kSeconds = EffectSeconds(SiegeEffect::PrincessScream);
    MixBuffer out(Samples(kSeconds), false);
    // A voice: harmonics of one phase, weighted by the formants of an open "ah".
    struct Formant {
        float hz, width, gain;
    };
    constexpr std::array<Formant, 5> kFormants{{{850.0f, 260.0f, 1.0f},
                                                {1250.0f, 260.0f, 0.7f},
                                                {2900.0f, 350.0f, 0.45f},
                                                {3800.0f, 400.0f, 0.3f},
                                                {4900.0f, 450.0f, 0.15f}}};
    constexpr int kHarmonics = 10;
    std::array<float, kHarmonics> weight{};
    Noise noise(41);
    OnePoleLowPass jitter;
    jitter.SetCutoff(18.0f);
    Oscillator vibrato;
    vibrato.SetHz(6.3);
    Oscillator rasp;  // half the pitch: the rough edge of a scream
    StateVariableFilter breath;
    breath.Set(3200.0f, 1.0f);
    Envelope env;
    env.attackSeconds = 0.05f;
    env.holdSeconds = 1.1f;
    env.sustainLevel = 1.0f;
    // The release begins just as attack and hold end, 0.05 + 1.1 = 1.15 s, which leaves 0.35 s of
    // the 1.5 s buffer for the voice to fade. Moving one of these times means checking the others.
    env.releaseAt = 1.15f;
    env.releaseSeconds = 0.12f;
    EnvelopeRunner level(env);
    uint32_t phase = 0, step = 0;
    size_t n = 0;
    out.Add(0, out.size(), [&] {
        const float j = jitter.Process(noise.Next());
        const float v = vibrato.Next();
        // Pitch and harmonic weights are refreshed every 64 samples, about 1.5 ms, because
        // weighing 10 harmonics against 5 formants for every sample would be costly. n is still 0
        // on the first call, so step and weight are filled before they are used.
        if (n % 64 == 0) {
            const float t = static_cast<float>(n) / static_cast<float>(kSampleRate);
            float f0 = 1050.0f + 40.0f * std::sin(2.0f * kPi * 0.7f * t);
            if (t < 0.12f) {
                const float u = t / 0.12f;
                // A smoothstep lifts the voice from 650 to 1050 Hz over the first 0.12 s; halfway,
                // u = 0.5 gives 0.5 and 850 Hz.
                f0 = 650.0f + (1050.0f - 650.0f) * u * u * (3.0f - 2.0f * u);
            } else if (t > 1.05f) {
                // The drop grows linearly to 270 Hz at the end of the buffer; at 1.275 s it is
                // half that, 135 Hz.
                f0 -= (t - 1.05f) / (kSeconds - 1.05f) * 270.0f;
            }
            f0 *= 1.0f + 0.022f * v + 0.08f * j;
            step = PhaseStep(f0);
            rasp.step = step / 2;
            for (int k = 0; k < kHarmonics; ++k) {
                const float hz = f0 * static_cast<float>(k + 1);
                float w = 0.0f;
                // Harmonics at 11 kHz or more keep a weight of 0, well inside the 22.05 kHz limit
                // of the sample rate. The tenth harmonic of 1050 Hz, at 10500 Hz, still sounds;
                // that of 1110 Hz does not.
                if (hz < 11000.0f)
                    for (const Formant& f : kFormants) {
                        const float d = (hz - f.hz) / f.width;
                        // A harmonic on a formant's centre gets its full gain and one a width away
                        // gets half: 1110 Hz takes 0.5 from the 850 Hz formant. The contributions
                        // add up.
                        w += f.gain / (1.0f + d * d);
                    }
                weight[static_cast<size_t>(k)] = w;
            }
        }
        ++n;
        float s = 0.0f;
        // Unsigned overflow serves as the wrap from one cycle to the next, and whole multiples of
        // one phase keep the harmonics locked together while the pitch moves.
        for (int k = 0; k < kHarmonics; ++k)
            s += weight[static_cast<size_t>(k)] * SineAt(phase * static_cast<uint32_t>(k + 1));
        phase += step;
        s *= 1.0f + 0.18f * rasp.Next();
        breath.Process(noise.Next());
        return (s + 0.25f * breath.band) * level.Next();
    });
    NormalizePeak(out.samples(), 0.9f);
    return std::move(out.samples());
}

// ---- Game over ----

std::vector<float> GameOverSting() {
    MixBuffer out(Samples(EffectSeconds(SiegeEffect::GameOver)), false);
    // The closing brass pair, the strings and the second drum stroke share this start so that they
    // land together, 0.3 s after the second brass note.
    const size_t last = Samples(0.6f);
    Brass(out, 0, 0.26f, 69.0f, 0.5f, 0.02f, 0.06f);
    Brass(out, Samples(0.3f), 0.26f, 65.0f, 0.5f, 0.02f, 0.06f);
    Brass(out, last, 1.9f, 62.0f, 0.55f, 0.03f, 0.35f);
    Brass(out, last, 1.9f, 50.0f, 0.35f, 0.05f, 0.35f);
    Strings(out, last, 2.0f, {50.0f, 53.0f, 57.0f}, 0.12f);
    Timpani(out, 0, 45.0f, 0.35f, 51);
    Timpani(out, last, 38.0f, 0.8f, 52);
    NormalizePeak(out.samples(), 0.85f);
    return std::move(out.samples());
}

std::vector<float> GameOverToll() {
    MixBuffer out(Samples(EffectSeconds(SiegeEffect::GameOverToll)), false);
    // A bell's partials over its hum, each fading at its own rate, the high ones first.
    struct Partial {
        float ratio, amp, decay;
    };
    // The first two partials lie 0.002 of the prime apart, about 0.29 Hz, so they beat slowly,
    // roughly once in 3.4 s, and keep the long tail moving.
    constexpr std::array<Partial, 10> kPartials{{{0.5f, 0.5f, 3.5f},
                                                 {0.502f, 0.3f, 3.2f},
                                                 {1.0f, 0.8f, 2.5f},
                                                 {1.19f, 0.6f, 2.0f},
                                                 {1.5f, 0.4f, 1.6f},
                                                 {2.0f, 0.7f, 1.3f},
                                                 {2.52f, 0.3f, 0.9f},
                                                 {2.98f, 0.25f, 0.7f},
                                                 {4.07f, 0.2f, 0.5f},
                                                 {5.4f, 0.12f, 0.35f}}};
    constexpr float kPrime = 146.83f;  // D3
    for (const Partial& p : kPartials) {
        Oscillator osc;
        osc.SetHz(kPrime * p.ratio);
        const float mul = DecayFactor(p.decay);
        float level = p.amp;
        size_t n = 0;
        out.Add(0, out.size(), [&] {
            const float s = osc.Next() * level;
            level *= mul;
            // The fade scales only the returned value; level goes on decaying underneath, so the
            // ramp of about 1.4 ms does not disturb the partial's decay.
            return ++n < 64 ? s * static_cast<float>(n) / 64.0f : s;
        });
    }
    NoiseHit(out, 0, 2500.0f, false, 0.012f, 0.6f, 61);  // the clapper's strike
    NormalizePeak(out.samples(), 0.8f);
    return std::move(out.samples());
}

// ---- Blood and the overlay ----

std::vector<float> BloodSplash() {
    MixBuffer out(Samples(EffectSeconds(SiegeEffect::BloodSplash)), false);
    {
        Noise noise(71);
        StateVariableFilter splat;
        Envelope env;
        env.attackSeconds = 0.003f;
        env.decaySeconds = 0.09f;
        EnvelopeRunner level(env);
        const float closeMul = DecayFactor(0.05f);
        float open = 1.0f;
        size_t n = 0;
        out.Add(0, out.size(), [&] {
            // The low-pass starts at 3500 Hz and closes towards 300 Hz, passing about 1477 Hz
            // after 50 ms, so the bright splat quickly turns dull.
            if (n++ % 16 == 0) splat.Set(300.0f + 3200.0f * open, 1.5f);
            splat.Process(noise.Next());
            open *= closeMul;
            return splat.low * level.Next();
        });
    }
    Blip(out, 0, 0.4f, 130.0f, 85.0f, 0.1f, 0.1f, 0.6f);
    // Each pair is a start time in seconds and an amplitude. The drips grow quieter, and the last
    // ends at 0.31 + 0.12 = 0.43 s, inside the 0.55 s buffer; a later one needs that margin
    // checked.
    constexpr std::array<std::array<float, 2>, 3> kDrips{
        {{0.14f, 0.25f}, {0.23f, 0.18f}, {0.31f, 0.12f}}};
    for (const auto& d : kDrips)
        Blip(out, Samples(d[0]), 0.12f, 900.0f, 500.0f, 0.03f, 0.025f, d[1]);
    NormalizePeak(out.samples(), 0.45f);
    return std::move(out.samples());
}

std::vector<float> UiClick() {
    MixBuffer out(Samples(EffectSeconds(SiegeEffect::UiClick)), false);
    Blip(out, 0, 0.08f, 1500.0f, 1500.0f, 1.0f, 0.012f, 0.6f);
    Blip(out, 0, 0.05f, 2400.0f, 2400.0f, 1.0f, 0.006f, 0.3f);
    NoiseHit(out, 0, 4000.0f, true, 0.0015f, 0.5f, 81);
    NormalizePeak(out.samples(), 0.6f);
    return std::move(out.samples());
}

}  // namespace

// The sounds of the fight (bows, hits, deaths, splashes) come by the dozen at once: they are
// made 5 dB under the one-off sounds, so a busy moment mostly stays under the mix's limiter and
// the music is still heard.
std::vector<float> RenderEffect(SiegeEffect effect) {
    // There is no default case, so compilers that check enum switches can warn when a new effect
    // lacks a recipe. A value outside the enum yields an empty vector, matching the 0 seconds from
    // EffectSeconds.
    switch (effect) {
        case SiegeEffect::BowRelease:
            return BowRelease();
        case SiegeEffect::ArrowHit:
            return ArrowHit();
        case SiegeEffect::SpiderDeath:
            return SpiderDeath();
        case SiegeEffect::PrincessScream:
            return PrincessScream();
        case SiegeEffect::GameOver:
            return GameOverSting();
        case SiegeEffect::GameOverToll:
            return GameOverToll();
        case SiegeEffect::BloodSplash:
            return BloodSplash();
        case SiegeEffect::UiClick:
            return UiClick();
    }
    return {};
}

}  // namespace hk::siege
