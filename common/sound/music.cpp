/*
 * Renders the game's looping music into sample buffers from tables of chords and notes. Each part
 * function walks the bars, turns beats into sample offsets and adds synthesized notes to a
 * MixBuffer. The calm piece is a single layer; the match piece has two layers of equal length over
 * the same chords, with one shared part mixed into both. The render functions at the end add up
 * the parts first, then set the level, then limit the peaks, and each step relies on the one
 * before.
 */
#include "common/sound/music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "platform/audio/limiter.h"
#include "platform/audio/synth_dsp.h"
#include "platform/audio/synth_instruments.h"

namespace hk::common {

using namespace synth;

namespace {

// ---- Score ----

struct Chord {
    float bass;                  // MIDI note of the root in the bass register
    std::array<float, 3> tones;  // close voicing around D4
};

// Inversions keep the upper voices close together as the harmony moves: from kDm to kBb only the
// top tone changes, 69 to 70, while the bass drops from 38 to 34.
constexpr Chord kDm{38, {62, 65, 69}};
constexpr Chord kBb{34, {62, 65, 70}};
constexpr Chord kGm{31, {62, 67, 70}};
// The 61 is the major third, a semitone under the 62 of kDm. Both progressions end on kA and begin
// on kDm, so the loop's end leads back into its start.
constexpr Chord kA{33, {61, 64, 69}};
constexpr Chord kC{36, {60, 64, 67}};
constexpr Chord kF{29, {60, 65, 69}};

using Progression = std::array<Chord, MusicForm::kBars>;

// One chord for each bar, indexed from 0. If kBars grew without new entries here, the added bars
// would be zero-filled chords, not a compile error.
constexpr Progression kCalmChords{kDm, kC, kBb, kC,  kDm, kC,  kBb, kA,
                                  kF,  kC, kDm, kBb, kGm, kBb, kC,  kA};
constexpr Progression kMatchChords{kDm, kBb, kGm, kA, kDm, kBb, kC,  kA,
                                   kDm, kF,  kGm, kA, kBb, kC,  kDm, kA};

struct Note {
    // Counted from 0, so the first beat of bar 1 is beat 0.
    float beat;  // from the start of the piece
    float beats;
    float midi;
};

/// Builds a tune from (bar, beat in bar, length in beats, note) rows; bars count from 1.
std::vector<Note> Tune(std::initializer_list<std::array<float, 4>> rows) {
    std::vector<Note> notes;
    for (const auto& r : rows)
        notes.push_back({(r[0] - 1.0f) * MusicForm::kBeatsPerBar + r[1], r[2], r[3]});
    return notes;
}

const std::vector<Note>& FluteTune() {
    // Rows need not be in time order, as each carries its own position. CalmParts numbers its
    // seeds down this list, though, so inserting or moving a row changes the seeds of other notes.
    static const std::vector<Note> tune = Tune({
        {5, 0, 2, 69},
        {5, 2, 1, 72},
        {5, 3, 1, 74},
        {6, 0, 2, 76},
        {6, 2, 1, 74},
        {6, 3, 1, 72},
        {7, 0, 3, 74},
        {7, 3, 1, 70},
        {8, 0, 4, 69},
        {9, 0, 2, 72},
        {9, 2, 1, 69},
        {9, 3, 1, 72},
        {10, 0, 2, 76},
        {10, 2, 1, 79},
        {10, 3, 1, 76},
        {11, 0, 3, 77},
        {11, 3, 1, 76},
        {12, 0, 4, 74},
        {13, 0, 2, 74},
        {13, 2, 1, 70},
        {13, 3, 1, 67},
        {14, 0, 2, 70},
        {14, 2, 2, 74},
        {15, 0, 2, 72},
        {15, 2, 1, 76},
        {15, 3, 1, 79},
        {16, 0, 4, 73},
        // A quiet answer in bars 1 to 4 so the menu does not open on the pad alone.
        {2, 2, 1, 72},
        {2, 3, 1, 74},
        {3, 0, 2, 70},
        {4, 0, 1, 69},
        {4, 1, 1, 67},
        {4, 2, 2, 64},
    });
    return tune;
}

const std::vector<Note>& HornTune() {
    // Bars 1 to 4 and 9 to 12 have no horn, which leaves the strings and the bass on their own in
    // the shared part there.
    static const std::vector<Note> tune = Tune({
        {5, 0, 3, 69},
        {5, 3, 1, 67},
        {6, 0, 2, 65},
        {6, 2, 2, 62},
        {7, 0, 3, 64},
        {7, 3, 1, 67},
        {8, 0, 4, 69},
        {13, 0, 3, 70},
        {13, 3, 1, 69},
        {14, 0, 2, 67},
        {14, 2, 2, 64},
        {15, 0, 2, 65},
        {15, 2, 2, 69},
        {16, 0, 2, 64},
        {16, 2, 1, 61},
        {16, 3, 1, 64},
    });
    return tune;
}

size_t BeatSample(float beat) {
    // Adding 0.5 before the cast rounds to the nearest sample. This holds for beats of 0 or more,
    // since the result is unsigned.
    return static_cast<size_t>(beat * static_cast<float>(MusicForm::kSamplesPerBeat) + 0.5f);
}
size_t BarSample(int bar) {
    // Takes bars from 0, unlike the tune tables, and works in whole numbers so that bar starts are
    // exact.
    return static_cast<size_t>(bar) * MusicForm::kBeatsPerBar * MusicForm::kSamplesPerBeat;
}
float BeatSeconds(float beats) {
    // Lengths go to the instruments in seconds, while positions in the mix are in samples.
    return beats * 60.0f / MusicForm::kBeatsPerMinute;
}

// ---- Parts ----

constexpr float kBarSeconds = 4.0f * 60.0f / MusicForm::kBeatsPerMinute;
// Every layer is mastered to this RMS level (-14 dBFS), its few loud peaks held under -1 dBFS by
// a slow limiter: played at the scene's half volume the music sits about 20 dB under full scale
// in the mix, above the effects rather than under them.
constexpr float kLayerRms = 0.2f;
constexpr LimiterSettings kMastering{-1.0f, 0.005f, 0.1f};

// Notes that recur (chords, bass plucks, drum hits) are rendered once through a NoteCache; the
// same key always gives the same note, which is what a player's repeated note sounds like too.

void CalmParts(MixBuffer& out) {
    NoteCache cache;
    for (int bar = 0; bar < MusicForm::kBars; ++bar) {
        const Chord& c = kCalmChords[bar];
        const size_t at = BarSample(bar);
        // The pad is held for one bar but rendered 2.5 seconds longer, so its release can sound
        // over the next chord.
        cache.Add(out, at, {1, c.tones[0], c.tones[1], c.tones[2]}, kBarSeconds + 2.5f,
                  [&](MixBuffer& b) {
                      Pad(b, PadTable(), 0, kBarSeconds, c.tones, 0.045f, 4.0f, 0.7f, 0.5f);
                  });
        // An octave above the table's bass, so kDm's 38 is played as 50.
        const float root = c.bass + 12.0f;
        cache.Add(out, at, {2, root, 0, 0}, kBarSeconds * 0.5f + 1.0f,
                  [&](MixBuffer& b) { SoftBass(b, 0, kBarSeconds * 0.5f, root, 0.18f); });
        cache.Add(out, at + BeatSample(2), {2, root + 7.0f, 0, 0}, kBarSeconds * 0.5f + 1.0f,
                  [&](MixBuffer& b) { SoftBass(b, 0, kBarSeconds * 0.5f, root + 7.0f, 0.09f); });
        // The chord's three tones and its lowest one an octave up. With the further octave added
        // below, a kDm bar plays 74, 77, 81, 86, 81, 77, 81, 77.
        const std::array<float, 4> arp{c.tones[0], c.tones[1], c.tones[2], c.tones[0] + 12.0f};
        constexpr std::array<int, 8> kPattern{0, 1, 2, 3, 2, 1, 2, 1};
        for (int e = 0; e < 8; ++e) {
            const float midi = arp[static_cast<size_t>(kPattern[static_cast<size_t>(e)])] + 12.0f;
            // Even steps fall on the beat and are plucked harder than the steps between.
            const float accent = e % 2 == 0 ? 0.24f : 0.17f;
            cache.Add(out, at + BeatSample(0.5f * static_cast<float>(e)), {3, midi, accent, 0},
                      2.0f, [&](MixBuffer& b) {
                          Harp(b, 0, midi, accent, static_cast<uint32_t>(midi * 10.0f));
                      });
        }
    }
    uint32_t seed = 100;
    // The flute bypasses the cache and gives each note its own seed, so a repeated pitch is a
    // fresh rendering.
    for (const Note& n : FluteTune()) {
        // True for the notes of the first four bars, which are played more softly: bar 4 ends
        // before beat 16, where the main tune enters in bar 5.
        const bool answer = n.beat < 4.0f * MusicForm::kBeatsPerBar;
        // Holding 95% of the written length leaves a short gap before the next note.
        Flute(out, BeatSample(n.beat), BeatSeconds(n.beats) * 0.95f, n.midi, answer ? 0.09f : 0.16f,
              seed++);
    }
}

// Holds what is heard in both match layers; RenderMatchMusic renders it once and mixes it into
// each.
void SharedMatchParts(MixBuffer& out) {
    NoteCache cache;
    for (int bar = 0; bar < MusicForm::kBars; ++bar) {
        const Chord& c = kMatchChords[bar];
        const size_t at = BarSample(bar);
        cache.Add(out, at, {1, c.tones[0], c.tones[1], c.tones[2]}, kBarSeconds + 2.0f,
                  [&](MixBuffer& b) { Strings(b, 0, kBarSeconds, c.tones, 0.05f); });
        // Semitones above the chord's bass, one for each eighth note: a kDm bar plays 38, 38, 50,
        // 38, 38, 50, 38, 45.
        constexpr std::array<float, 8> kOffsets{0, 0, 12, 0, 0, 12, 0, 7};
        for (int e = 0; e < 8; ++e) {
            const float midi = c.bass + kOffsets[static_cast<size_t>(e)];
            const float amp = e % 2 == 0 ? 0.3f : 0.22f;
            // The key carries the loudness as well as the pitch, because the same pitch comes at
            // both levels: 38 is plucked at 0.3 on step 0 and at 0.22 on step 1. The leading
            // number keeps these notes apart from the strings in the same cache.
            cache.Add(out, at + BeatSample(0.5f * static_cast<float>(e)), {2, midi, amp, 0}, 0.7f,
                      [&](MixBuffer& b) { PluckBass(b, 0, midi, amp); });
        }
    }
    for (const Note& n : HornTune())
        Brass(out, BeatSample(n.beat), BeatSeconds(n.beats) * 0.92f, n.midi, 0.14f, 0.08f, 0.12f);
}

void TenseParts(MixBuffer& out) {
    NoteCache cache;
    for (int bar = 0; bar < MusicForm::kBars; ++bar) {
        const Chord& c = kMatchChords[bar];
        const size_t at = BarSample(bar);
        const float drum = c.bass + 12.0f;
        cache.Add(out, at, {1, drum, 0.34f, 0}, 2.2f,
                  [&](MixBuffer& b) { Timpani(b, 0, drum, 0.34f, 300); });
        // In every fourth bar a softer stroke on the last beat leads into the next group of four.
        if (bar % 4 == 3)
            cache.Add(out, at + BeatSample(3), {1, drum, 0.22f, 0}, 2.2f,
                      [&](MixBuffer& b) { Timpani(b, 0, drum, 0.22f, 301); });
        // Odd steps are the off-beats. Each of the four has its own variant and seed, so the hits
        // differ within a bar and repeat from bar to bar.
        for (int e = 1; e < 8; e += 2) {
            const float variant = static_cast<float>(e / 2);
            cache.Add(out, at + BeatSample(0.5f * static_cast<float>(e)), {2, variant, 0, 0}, 0.2f,
                      [&](MixBuffer& b) {
                          NoiseHit(b, 0, 6500.0f, true, 0.025f, 0.08f,
                                   310 + static_cast<uint32_t>(e));
                      });
        }
    }
}

void FranticParts(MixBuffer& out) {
    NoteCache cache;
    for (int bar = 0; bar < MusicForm::kBars; ++bar) {
        const Chord& c = kMatchChords[bar];
        const size_t at = BarSample(bar);
        const bool fill = bar % 4 == 3;
        for (int beat = 0; beat < 4; ++beat) {
            const size_t b = at + BeatSample(static_cast<float>(beat));
            cache.Add(out, b, {1, 0, 0, 0}, 0.7f, [](MixBuffer& m) { Kick(m, 0, 0.5f, 500); });
            // The snare falls on the second and fourth beats, except that in a fill bar the fourth
            // is left to the toms.
            if (beat % 2 == 1 && !(fill && beat == 3)) {
                const float variant = static_cast<float>(beat / 2);
                cache.Add(out, b, {2, variant, 0, 0}, 0.8f, [&](MixBuffer& m) {
                    Snare(m, 0, 0.3f, 510 + static_cast<uint32_t>(beat));
                });
            }
        }
        for (int s = 0; s < 16; ++s) {
            const size_t t = at + BeatSample(0.25f * static_cast<float>(s));
            // Eight variants repeat every half bar. Level and length below depend on s % 4 and s %
            // 2, both fixed by s % 8, so this one number is enough for the key.
            const float hatVariant = static_cast<float>(s % 8);
            cache.Add(out, t, {3, hatVariant, 0, 0}, 0.35f, [&](MixBuffer& m) {
                // The hit halfway between two beats is the loudest.
                NoiseHit(m, 0, 7500.0f, true, s % 4 == 2 ? 0.045f : 0.02f,
                         s % 2 == 0 ? 0.07f : 0.045f, 520 + static_cast<uint32_t>(s % 8));
            });
            // One run up and back for each beat: over kDm it plays 74, 77, 81, 77, with the first
            // note of each beat accented.
            constexpr std::array<size_t, 4> kDrive{0, 1, 2, 1};
            const float midi = c.tones[kDrive[static_cast<size_t>(s % 4)]] + 12.0f;
            const float amp = s % 4 == 0 ? 0.16f : 0.11f;
            cache.Add(out, t, {4, midi, amp, 0}, 0.35f, [&](MixBuffer& m) {
                DrivePluck(m, 0, midi, amp, static_cast<uint32_t>(midi * 10.0f));
            });
        }
        if (fill) {
            // Four falling toms, a quarter beat apart, fill the last beat of the bar.
            constexpr std::array<float, 4> kToms{220.0f, 185.0f, 155.0f, 130.0f};
            for (size_t s = 0; s < kToms.size(); ++s)
                cache.Add(out, at + BeatSample(3.0f + 0.25f * static_cast<float>(s)),
                          {5, kToms[s], 0, 0}, 0.8f,
                          [&](MixBuffer& m) { Tom(m, 0, kToms[s], 0.32f); });
        }
        // A short brass stab on each bar's first beat. Tones are cached singly, so chords with a
        // tone in common, such as 62 in kDm and kBb, reuse its rendering.
        for (float tone : c.tones)
            cache.Add(out, at, {6, tone, 0, 0}, 0.6f,
                      [&](MixBuffer& m) { Brass(m, 0, 0.22f, tone, 0.06f, 0.01f, 0.06f); });
    }
}

}  // namespace

// ---- Layers ----

std::vector<float> RenderCalmMusic() {
    MixBuffer out(MusicForm::kSamples, true);
    CalmParts(out);
    // As loud as the match layers, so the menu and the match sit at one level.
    const float rms = std::sqrt(out.Energy() / static_cast<float>(out.size()));
    // A silent mix is left alone, as the gain would divide by zero.
    if (rms > 0.0f) out.Scale(kLayerRms / rms);
    std::vector<float> samples = std::move(out.samples());
    // Limiting follows the gain because the gain can raise peaks: an RMS of 0.05 is scaled by 4,
    // which takes a peak of 0.3 to 1.2.
    LimitLoop(samples, kSampleRate, kMastering);
    return samples;
}

MatchMusic RenderMatchMusic() {
    MixBuffer shared(MusicForm::kSamples, true);
    SharedMatchParts(shared);
    MixBuffer tense(MusicForm::kSamples, true);
    TenseParts(tense);
    // The shared part goes in before the level is measured, so the gain is worked out from the
    // whole tense layer.
    tense.Mix(shared, 1.0f);
    MixBuffer frantic(MusicForm::kSamples, true);
    FranticParts(frantic);
    frantic.Mix(shared, 1.0f);
    // One gain for both, so the shared part sounds the same in either layer.
    const float rms = std::sqrt(tense.Energy() / static_cast<float>(tense.size()));
    // The gain comes from the tense layer alone, so the frantic layer keeps its difference in
    // level: if tense measures 0.1 and frantic 0.15, both are doubled and frantic goes into the
    // limiter at 0.3.
    if (rms > 0.0f) {
        tense.Scale(kLayerRms / rms);
        frantic.Scale(kLayerRms / rms);
    }
    std::vector<float> t = std::move(tense.samples()), f = std::move(frantic.samples());
    LimitLoop(t, kSampleRate, kMastering);
    LimitLoop(f, kSampleRate, kMastering);
    return {std::move(t), std::move(f)};
}

}  // namespace hk::common
