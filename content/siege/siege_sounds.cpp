#include "content/siege/siege_sounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/siege/siege_tuning.h"
#include "platform/random.h"

namespace hk {

namespace st = siege_tuning;

namespace {

constexpr int kRate = 22050;
constexpr float kTwoPi = 6.2831853f;

// ---- A small synthesiser ----

enum class Timbre { Pluck, Pad, Bass, Bell };

/// Equal-tempered pitch: 0 is A4 (440 Hz), one step per semitone.
float Pitch(int semitonesFromA4) {
    return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f);
}

class Track {
public:
    explicit Track(float seconds) : samples_(static_cast<size_t>(seconds * kRate), 0.0f) {}

    /// Adds one note. Notes that run past the end wrap to the start, so loops stay seamless.
    void Note(float start, float length, int semitone, float volume, Timbre timbre) {
        const float f = Pitch(semitone);
        const int first = static_cast<int>(start * kRate);
        const int count = static_cast<int>((length + Release(timbre)) * kRate);
        for (int i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / kRate;
            const float v = volume * Envelope(timbre, t, length) * Wave(timbre, f, t);
            At(first + i) += v;
        }
    }

    /// A kick drum: a sine falling from 120 to 45 Hz.
    void Kick(float start, float volume) {
        const int first = static_cast<int>(start * kRate);
        float phase = 0.0f;
        for (int i = 0; i < kRate / 4; ++i) {
            const float t = static_cast<float>(i) / kRate;
            phase += kTwoPi * (45.0f + 75.0f * std::exp(-t * 30.0f)) / kRate;
            At(first + i) += volume * std::sin(phase) * std::exp(-t * 14.0f);
        }
    }

    /// A hat: a short burst of bright noise.
    void Hat(float start, float volume) {
        const int first = static_cast<int>(start * kRate);
        float last = 0.0f;
        for (int i = 0; i < kRate / 25; ++i) {
            const float t = static_cast<float>(i) / kRate;
            const float n = noise_.Range(-1.0f, 1.0f);
            At(first + i) += volume * (n - last) * std::exp(-t * 90.0f);  // high-passed
            last = n;
        }
    }

    /// The samples scaled so the loudest is at `peak`.
    std::vector<float> Finish(float peak) && {
        float loudest = 0.0f;
        for (float s : samples_) loudest = std::max(loudest, std::abs(s));
        if (loudest > 0.0f) {
            for (float& s : samples_) s *= peak / loudest;
        }
        return std::move(samples_);
    }

private:
    static float Release(Timbre timbre) {
        switch (timbre) {
            case Timbre::Pad:
                return 0.6f;
            case Timbre::Bell:
                return 3.0f;
            case Timbre::Pluck:
            case Timbre::Bass:
                break;
        }
        return 0.15f;
    }
    static float Envelope(Timbre timbre, float t, float length) {
        const float attack = timbre == Timbre::Pad ? 0.3f : 0.005f;
        float e = std::min(1.0f, t / attack);
        if (timbre == Timbre::Pluck) e *= std::exp(-t * 5.0f);
        if (timbre == Timbre::Bell) e *= std::exp(-t * 1.2f);
        if (t > length) e *= std::max(0.0f, 1.0f - (t - length) / Release(timbre));
        return e;
    }
    static float Wave(Timbre timbre, float f, float t) {
        const float p = kTwoPi * f * t;
        switch (timbre) {
            case Timbre::Pad:
                return 0.6f * std::sin(p) + 0.25f * std::sin(2.0f * p + 0.3f) +
                       0.15f * std::sin(3.01f * p);
            case Timbre::Bass:
                return std::sin(p) + 0.3f * std::sin(2.0f * p);
            case Timbre::Bell:  // inharmonic partials
                return std::sin(p) + 0.6f * std::sin(2.76f * p) * std::exp(-t * 2.0f) +
                       0.4f * std::sin(5.4f * p) * std::exp(-t * 4.0f);
            case Timbre::Pluck:
                break;
        }
        return std::sin(p) + 0.35f * std::sin(2.0f * p) * std::exp(-t * 8.0f);
    }
    float& At(int i) { return samples_[static_cast<size_t>(i) % samples_.size()]; }

    std::vector<float> samples_;
    Random noise_{91};
};

// Chords as semitones from A4, root first.
using Chord = std::vector<int>;
const Chord kC{-9, -5, -2};      // C E G
const Chord kAm{-12, -9, -5};    // A C E
const Chord kF{-16, -12, -9};    // F A C
const Chord kG{-14, -10, -7};    // G B D
const Chord kDm{-19, -16, -12};  // D F A
const Chord kE{-17, -13, -10};   // E G# B

/// Eight bars, two per chord, of four beats.
std::vector<Chord> Progression(SiegeMusic layer) {
    if (layer == SiegeMusic::Calm) return {kC, kC, kAm, kAm, kF, kF, kG, kG};
    return {kAm, kAm, kF, kF, kDm, kDm, kE, kE};
}

std::vector<float> Compose(SiegeMusic layer) {
    const float bpm = layer == SiegeMusic::Calm ? st::kCalmMusicBpm : st::kMatchMusicBpm;
    const float beat = 60.0f / bpm;
    const std::vector<Chord> bars = Progression(layer);
    Track track(beat * 4.0f * static_cast<float>(bars.size()));
    for (size_t bar = 0; bar < bars.size(); ++bar) {
        const Chord& chord = bars[bar];
        const float start = beat * 4.0f * static_cast<float>(bar);
        switch (layer) {
            case SiegeMusic::Calm:
                // A soft pad under a slow rising arpeggio.
                for (int note : chord) track.Note(start, beat * 4.0f, note, 0.18f, Timbre::Pad);
                for (int i = 0; i < 8; ++i) {
                    const int note = chord[static_cast<size_t>(i % 3)] + (i >= 3 ? 12 : 0);
                    track.Note(start + beat * 0.5f * static_cast<float>(i), beat * 0.5f, note,
                               0.35f, Timbre::Pluck);
                }
                break;
            case SiegeMusic::Tense:
                // A pulsing bass in eighths, a sparse falling figure above.
                for (int i = 0; i < 8; ++i) {
                    track.Note(start + beat * 0.5f * static_cast<float>(i), beat * 0.4f,
                               chord[0] - 12, 0.5f, Timbre::Bass);
                }
                track.Note(start, beat * 4.0f, chord[1], 0.12f, Timbre::Pad);
                track.Note(start + beat * 1.0f, beat, chord[2] + 12, 0.3f, Timbre::Pluck);
                track.Note(start + beat * 2.5f, beat, chord[1] + 12, 0.3f, Timbre::Pluck);
                break;
            case SiegeMusic::Frantic:
                // The same harmony driven hard: sixteenth arpeggios, kick on every beat, hats.
                for (int i = 0; i < 8; ++i) {
                    track.Note(start + beat * 0.5f * static_cast<float>(i), beat * 0.4f,
                               chord[0] - 12, 0.55f, Timbre::Bass);
                }
                for (int i = 0; i < 16; ++i) {
                    const float at = start + beat * 0.25f * static_cast<float>(i);
                    const int note = chord[static_cast<size_t>(i % 3)] + 12 + (i % 6 >= 3 ? 12 : 0);
                    track.Note(at, beat * 0.2f, note, 0.25f, Timbre::Pluck);
                    track.Hat(at, i % 2 == 0 ? 0.25f : 0.12f);
                }
                for (int i = 0; i < 4; ++i) track.Kick(start + beat * static_cast<float>(i), 0.8f);
                break;
        }
    }
    return std::move(track).Finish(0.8f);
}

}  // namespace

AudioClipRef MakeSiegeMusic(SiegeMusic layer) {
    // Composed once per run and shared by every scene built in it.
    static const AudioClipRef clips[] = {
        MakeAudioClip("calm_music", kRate, 1, Compose(SiegeMusic::Calm)),
        MakeAudioClip("tense_music", kRate, 1, Compose(SiegeMusic::Tense)),
        MakeAudioClip("frantic_music", kRate, 1, Compose(SiegeMusic::Frantic)),
    };
    return clips[static_cast<int>(layer)];
}

AudioClipRef MakeGameOverStingClip() {
    static const AudioClipRef clip = [] {
        Track track(3.5f);
        const int phrase[] = {-5, -9, -12, -16, -21};  // E C A F, then low A: falling to the tonic
        for (int i = 0; i < 5; ++i) {
            const float at = 0.28f * static_cast<float>(i);
            track.Note(at, i == 4 ? 1.4f : 0.26f, phrase[i], 0.5f, Timbre::Pluck);
            track.Note(at, i == 4 ? 1.4f : 0.26f, phrase[i] - 12, 0.25f, Timbre::Pad);
        }
        return MakeAudioClip("game_over_sting", kRate, 1, std::move(track).Finish(0.8f));
    }();
    return clip;
}

AudioClipRef MakeGameOverTollClip() {
    static const AudioClipRef clip = [] {
        Track track(4.5f);
        track.Note(0.0f, 1.0f, -33, 0.8f, Timbre::Bell);  // A1
        return MakeAudioClip("game_over_toll", kRate, 1, std::move(track).Finish(0.7f));
    }();
    return clip;
}

AudioClipRef MakePrincessScreamClip() {
    static const AudioClipRef clip = [] {
        const int count = kRate * 6 / 5;
        std::vector<float> samples(static_cast<size_t>(count));
        Random noise(92);
        float phase = 0.0f;
        for (int i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / kRate;
            // A cry that leaps up, wavers and falls away.
            const float f = 700.0f + 500.0f * std::min(1.0f, t * 8.0f) - 300.0f * t +
                            25.0f * std::sin(kTwoPi * 6.5f * t);
            phase += kTwoPi * f / kRate;
            const float voice = std::sin(phase) + 0.4f * std::sin(2.0f * phase) +
                                0.2f * std::sin(3.0f * phase) + 0.15f * noise.Range(-1.0f, 1.0f);
            const float envelope = std::min(1.0f, t * 30.0f) * std::exp(-t * 1.8f);
            samples[static_cast<size_t>(i)] = 0.45f * voice * envelope;
        }
        return MakeAudioClip("princess_scream", kRate, 1, std::move(samples));
    }();
    return clip;
}

}  // namespace hk
