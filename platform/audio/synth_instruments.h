#pragma once
// The instruments of the game's music and effects. Each call adds one note (or one hit) to a mix
// buffer from a start sample on; notes are MIDI numbers, amplitudes linear, times in seconds.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/audio/synth_dsp.h"

namespace hk::synth {

/// Sine with a little second and third harmonic: the calm pad.
const Wavetable& PadTable();
/// Nearly pure, for the flute.
const Wavetable& FluteTable();
/// Round bass with some upper harmonics so small speakers still carry the line.
const Wavetable& BassTable();

/// A sustained chord on detuned pairs of table oscillators (attack, hold, release tail).
void Pad(MixBuffer& out, const Wavetable& table, size_t start, float seconds,
         const std::array<float, 3>& tones, float amp, float detuneCents, float attack,
         float release);
/// The match strings: a chord on sawtooths through a low-pass.
void Strings(MixBuffer& out, size_t start, float seconds, const std::array<float, 3>& tones,
             float amp);
/// A plucked harp string ringing for about a second.
void Harp(MixBuffer& out, size_t start, float midi, float amp, uint32_t seed);
/// A soft bass note that settles to a sustain.
void SoftBass(MixBuffer& out, size_t start, float seconds, float midi, float amp);
/// A flute note with breath and a vibrato that fades in.
void Flute(MixBuffer& out, size_t start, float seconds, float midi, float amp, uint32_t seed);
/// Two-operator FM brass whose brightness follows its loudness.
void Brass(MixBuffer& out, size_t start, float seconds, float midi, float amp, float attack,
           float release);
/// A short sawtooth bass pluck with a closing filter.
void PluckBass(MixBuffer& out, size_t start, float midi, float amp);
/// A tuned drum with a slight downward bend and a felt thud.
void Timpani(MixBuffer& out, size_t start, float midi, float amp, uint32_t seed);
/// A decaying filtered-noise hit (band- or high-passed): shakers, hats, snare wires.
void NoiseHit(MixBuffer& out, size_t start, float cutoffHz, bool highPass, float decay, float amp,
              uint32_t seed);
/// A kick drum: a sine falling onto 45 Hz with a click on top.
void Kick(MixBuffer& out, size_t start, float amp, uint32_t seed);
/// A snare: band-passed noise over a short low tone.
void Snare(MixBuffer& out, size_t start, float amp, uint32_t seed);
/// A tom of the fills, bending down onto `hz`.
void Tom(MixBuffer& out, size_t start, float hz, float amp);
/// A short, bright plucked note for driving sixteenths.
void DrivePluck(MixBuffer& out, size_t start, float midi, float amp, uint32_t seed);

}  // namespace hk::synth
