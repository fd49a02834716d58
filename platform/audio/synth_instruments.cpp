/*
 * Each instrument sets up its oscillators, envelopes and filters as local state, then passes
 * MixBuffer::Add a lambda that returns one sample per call and moves that state on. Add runs the
 * lambda in sample order and finishes before it returns, so the captures by reference stay valid.
 * Samples are added to what the buffer already holds, which lets notes overlap and layers stack.
 * The count given to Add sets how long a tail may ring before Add's closing fade, at most 1323
 * samples, ends it.
 */
#include "platform/audio/synth_instruments.h"

#include <algorithm>
#include <cmath>

namespace hk::synth {

// ---- Timbres ----

const Wavetable& PadTable() {
    // Built on the first call and shared from then on, so oscillators can keep a pointer to it.
    // The constructor scales the peak to 1, which makes these amplitudes ratios only.
    static const Wavetable table({1.0f, 0.25f, 0.08f});
    return table;
}
const Wavetable& FluteTable() {
    static const Wavetable table({1.0f, 0.12f, 0.04f});
    return table;
}
const Wavetable& BassTable() {
    static const Wavetable table({1.0f, 0.35f, 0.1f});
    return table;
}

// ---- Tuned notes ----

void Pad(MixBuffer& out, const Wavetable& table, size_t start, float seconds,
         const std::array<float, 3>& tones, float amp, float detuneCents, float attack,
         float release) {
    Envelope env;
    env.attackSeconds = attack;
    // With a sustain level of 1 the decay changes nothing, and the level stays full until the
    // release. If attack is longer than seconds, the release takes over from wherever the ramp has
    // got to.
    env.holdSeconds = std::max(0.0f, seconds - attack);
    env.decaySeconds = 1.0f;
    env.sustainLevel = 1.0f;
    env.releaseAt = seconds;
    env.releaseSeconds = release;
    std::array<Oscillator, 6> osc;
    for (size_t i = 0; i < osc.size(); ++i) {
        // Oscillators 0 and 1 share tones[0], 2 and 3 tones[1], 4 and 5 tones[2]; the even one is
        // tuned down, the odd one up. A detune of 6 cents is 0.06 of a note number each way.
        const float cents = (i % 2 == 0 ? -detuneCents : detuneCents) / 100.0f;
        osc[i].table = &table;
        osc[i].SetHz(MidiToHz(tones[i / 2] + cents));
        // Starting points about 0.16 of a turn apart keep the six waves from all rising together
        // at the onset.
        osc[i].phase = static_cast<uint32_t>(i) * 0x2A000000u;
    }
    EnvelopeRunner level(env);
    // After five release time constants the level is under 1 percent, so little is left for the
    // fade to cut.
    out.Add(start, Samples(seconds + 5.0f * release), [&] {
        float s = 0.0f;
        for (Oscillator& o : osc) s += o.Next();
        return s * amp * level.Next();
    });
}

void Strings(MixBuffer& out, size_t start, float seconds, const std::array<float, 3>& tones,
             float amp) {
    // The chord is rendered by itself first, so one filter can work on the sum of its voices. The
    // 2 extra seconds hold Pad's tail of 5 * 0.35 = 1.75 s.
    MixBuffer chord(Samples(seconds + 2.0f), false);
    Pad(chord, Wavetable::Saw(), 0, seconds, tones, amp, 6.0f, 0.25f, 0.35f);
    StateVariableFilter filter;
    filter.Set(1500.0f, 0.7f);
    const std::vector<float>& src = chord.samples();
    size_t i = 0;
    // Add calls the lambda at most chord.size() times, so i stays inside src.
    out.Add(start, chord.size(), [&] {
        filter.Process(src[i++]);
        return filter.low;
    });
}

void Harp(MixBuffer& out, size_t start, float midi, float amp, uint32_t seed) {
    PluckedString string(MidiToHz(midi), 0.5f, 0.8f, seed);
    out.Add(start, Samples(2.0f), [&] { return string.Next() * amp; });
}

void SoftBass(MixBuffer& out, size_t start, float seconds, float midi, float amp) {
    // There is no hold, so the level starts to fall right after the attack: 1.2 s later it is 0.35
    // + 0.65 / e, about 0.59, if the release has not begun.
    Envelope env;
    env.attackSeconds = 0.03f;
    env.decaySeconds = 1.2f;
    env.sustainLevel = 0.35f;
    env.releaseAt = seconds;
    env.releaseSeconds = 0.2f;
    EnvelopeRunner level(env);
    Oscillator osc;
    osc.table = &BassTable();
    osc.SetHz(MidiToHz(midi));
    out.Add(start, Samples(seconds + 1.0f), [&] { return osc.Next() * amp * level.Next(); });
}

void Flute(MixBuffer& out, size_t start, float seconds, float midi, float amp, uint32_t seed) {
    Envelope env;
    env.attackSeconds = 0.06f;
    // The hold outlasts releaseAt by the attack time, so the envelope goes straight from full
    // level to release and the decay is never reached.
    env.holdSeconds = seconds;
    env.sustainLevel = 1.0f;
    env.releaseAt = seconds;
    env.releaseSeconds = 0.09f;
    EnvelopeRunner level(env);
    const double hz = MidiToHz(midi);
    Oscillator osc;
    osc.table = &FluteTable();
    Oscillator vibrato;
    vibrato.SetHz(5.2);
    Noise noise(seed);
    StateVariableFilter breath;
    breath.Set(static_cast<float>(hz) * 2.0f, 1.5f);
    size_t n = 0;
    const size_t vibratoStart = Samples(0.25f);
    out.Add(start, Samples(seconds + 0.5f), [&] {
        // Vibrato fades in after the note has settled, as a player's would.
        const float depth = n > vibratoStart
                                ? std::min(1.0f, static_cast<float>(n - vibratoStart) /
                                                     static_cast<float>(kSampleRate / 2))
                                : 0.0f;
        // Changing the step leaves the phase alone, so the pitch moves without a click. At full
        // depth a 440 Hz note swings by about 2 Hz each way.
        osc.SetHz(hz * (1.0 + 0.0045 * depth * vibrato.Next()));
        ++n;
        breath.Process(noise.Next());
        return (osc.Next() + 0.12f * breath.band) * amp * level.Next();
    });
}

void Brass(MixBuffer& out, size_t start, float seconds, float midi, float amp, float attack,
           float release) {
    Envelope env;
    env.attackSeconds = attack;
    env.holdSeconds = seconds;
    env.sustainLevel = 1.0f;
    env.releaseAt = seconds;
    env.releaseSeconds = release;
    EnvelopeRunner level(env);
    Oscillator carrier;
    Oscillator modulator;
    // Carrier and modulator run at the same frequency, so the sidebands of the modulation fall on
    // harmonics of the note.
    carrier.SetHz(MidiToHz(midi));
    modulator.SetHz(MidiToHz(midi));
    OnePoleLowPass tone;
    tone.SetCutoff(2800.0f);
    out.Add(start, Samples(seconds + 5.0f * release), [&] {
        // Taken once per sample and used twice: a second Next() would run the envelope at double
        // speed. The index goes from 0.6 near silence to 2.8 at full level.
        const float l = level.Next();
        const float index = 0.6f + 2.2f * l;
        return tone.Process(carrier.Next(RadiansToPhase(index * modulator.Next()))) * amp * l;
    });
}

void PluckBass(MixBuffer& out, size_t start, float midi, float amp) {
    Oscillator saw;
    saw.table = &Wavetable::Saw();
    saw.SetHz(MidiToHz(midi));
    Oscillator sub;
    sub.SetHz(MidiToHz(midi));
    StateVariableFilter filter;
    const float ampMul = DecayFactor(0.16f);
    const float cutMul = DecayFactor(0.05f);
    float level = 1.0f;
    float cut = 1.0f;
    size_t n = 0;
    out.Add(start, Samples(0.7f), [&] {
        // Set() computes a tangent, so the cutoff moves only every 16 samples. It starts at 1660
        // Hz and closes towards 160 Hz; the first call sets it before any sample is filtered.
        if (n++ % 16 == 0) filter.Set(160.0f + 1500.0f * cut, 1.4f);
        filter.Process(saw.Next());
        const float s = (filter.low + 0.6f * sub.Next()) * level * amp;
        level *= ampMul;
        cut *= cutMul;
        // A short fade-in keeps the onset from clicking.
        return n < 64 ? s * static_cast<float>(n) / 64.0f : s;
    });
}

// ---- Drums ----

void Timpani(MixBuffer& out, size_t start, float midi, float amp, uint32_t seed) {
    const double hz = MidiToHz(midi);
    Oscillator body;
    Oscillator overtone;
    overtone.SetHz(hz * 1.5);
    Noise noise(seed);
    OnePoleLowPass thud;
    thud.SetCutoff(500.0f);
    const float bodyMul = DecayFactor(0.5f);
    const float overMul = DecayFactor(0.18f);
    const float hitMul = DecayFactor(0.025f);
    float b = 1.0f, o = 0.5f, h = 1.0f, bend = 0.06f;
    const float bendMul = DecayFactor(0.06f);
    size_t n = 0;
    out.Add(start, Samples(2.2f), [&] {
        // The first call gives body its pitch, as its step is 0 until then. The drum starts 6
        // percent sharp, 106 Hz for a 100 Hz note, and settles as bend decays.
        if (n++ % 32 == 0) body.SetHz(hz * (1.0 + bend));
        const float s = body.Next() * b + overtone.Next() * o + thud.Process(noise.Next()) * h;
        b *= bodyMul;
        o *= overMul;
        h *= hitMul;
        bend *= bendMul;
        return s * amp;
    });
}

void NoiseHit(MixBuffer& out, size_t start, float cutoffHz, bool highPass, float decay, float amp,
              uint32_t seed) {
    Noise noise(seed);
    StateVariableFilter filter;
    filter.Set(cutoffHz, 0.9f);
    const float mul = DecayFactor(decay);
    float level = 1.0f;
    // Seven time constants bring the level to about a thousandth.
    out.Add(start, Samples(decay * 7.0f), [&] {
        filter.Process(noise.Next());
        const float s = (highPass ? filter.high : filter.band) * level * amp;
        level *= mul;
        return s;
    });
}

void Kick(MixBuffer& out, size_t start, float amp, uint32_t seed) {
    Oscillator body;
    Noise noise(seed);
    const float ampMul = DecayFactor(0.17f);
    const float pitchMul = DecayFactor(0.035f);
    float level = 1.0f, sweep = 1.0f, click = 0.4f;
    size_t n = 0;
    out.Add(start, Samples(0.7f), [&] {
        // Falls from 160 Hz to about 87 Hz in the first 35 ms. This sweep is quicker than the
        // other drums' bends, so the pitch is renewed more often.
        if (n++ % 8 == 0) body.SetHz(45.0 + 115.0 * sweep);
        const float s = (body.Next() * level + noise.Next() * click) * amp;
        level *= ampMul;
        sweep *= pitchMul;
        // Down to 1/e in about 33 samples, less than a millisecond.
        click *= 0.97f;
        return s;
    });
}

void Snare(MixBuffer& out, size_t start, float amp, uint32_t seed) {
    // Both layers are added from the same start, the noise outlasting the tone.
    NoiseHit(out, start, 1900.0f, false, 0.11f, amp, seed);
    Oscillator tone;
    tone.SetHz(185.0);
    const float mul = DecayFactor(0.05f);
    float level = 0.6f;
    out.Add(start, Samples(0.3f), [&] {
        const float s = tone.Next() * level * amp;
        level *= mul;
        return s;
    });
}

void Tom(MixBuffer& out, size_t start, float hz, float amp) {
    Oscillator body;
    const float ampMul = DecayFactor(0.15f);
    const float bendMul = DecayFactor(0.05f);
    float level = 1.0f, bend = 0.35f;
    size_t n = 0;
    out.Add(start, Samples(0.8f), [&] {
        if (n++ % 16 == 0) body.SetHz(hz * (1.0 + bend));
        const float s = body.Next() * level * amp;
        level *= ampMul;
        bend *= bendMul;
        return s;
    });
}

void DrivePluck(MixBuffer& out, size_t start, float midi, float amp, uint32_t seed) {
    PluckedString string(MidiToHz(midi), 0.75f, 0.14f, seed);
    // At 0.35 s, 2.5 time constants in, up to 8 percent of the level can remain; Add's fade takes
    // it to nothing.
    out.Add(start, Samples(0.35f), [&] { return string.Next() * amp; });
}

}  // namespace hk::synth
