/*
 * Synthesises the turret shots and the zombie's death cry in code and hands them out as clips.
 * Each sound mixes decaying tones and filtered noise into one buffer, which is then scaled to a
 * set peak. UseZombieSounds registers the sounds by name in the shared SoundBank, and the shot and
 * death functions call it before they look a name up. The music needs none of this and comes from
 * the common clips.
 */
#include "zombies/sound/zombie_sounds.h"

#include <mutex>
#include <string>
#include <vector>

#include "common/sound/music_clips.h"
#include "platform/audio/sound_bank.h"
#include "platform/audio/synth_dsp.h"

namespace hk::zombies {

namespace {

using namespace synth;

/// A tone gliding from `fromHz` to `toHz`, decaying, with a 2 ms fade-in against clicks.
void Tone(MixBuffer& out, float seconds, float fromHz, float toHz, float glide, float decay,
          float amp) {
    Oscillator osc;
    const float glideMul = DecayFactor(glide), levelMul = DecayFactor(decay);
    float g = 1.0f, level = 1.0f;
    size_t n = 0;
    out.Add(0, Samples(seconds), [&] {
        // The pitch is refreshed every eighth sample, the first included, and closes in on toHz as
        // g shrinks: from 320 to 140 Hz it is 230 when g is 0.5.
        if (n++ % 8 == 0) osc.SetHz(toHz + (fromHz - toHz) * g);
        const float s = osc.Next() * level * amp;
        g *= glideMul;
        level *= levelMul;
        // The count was already raised above, so the first sample is scaled by 1/88 and the 88th
        // is the first at full level, without a jump.
        return n < 88 ? s * static_cast<float>(n) / 88.0f : s;
    });
}

/// Filtered noise, decaying: the crack or rumble of a shot.
void Burst(MixBuffer& out, uint32_t seed, float seconds, float hz, float q, float decay, float amp,
           bool low) {
    // A fixed seed gives the same noise at each rendering; the layers here use different seeds so
    // that they don't repeat one another.
    Noise noise(seed);
    StateVariableFilter filter;
    filter.Set(hz, q);
    const float mul = DecayFactor(decay);
    float level = amp;
    out.Add(0, Samples(seconds), [&] {
        filter.Process(noise.Next());
        const float s = (low ? filter.low : filter.band) * level;
        level *= mul;
        return s;
    });
}

// Shots come four a second from every machine gun: short and kept well under the one-off sounds.
constexpr float kMachineGunSeconds = 0.12f;
// Each length sizes its sound's buffer and is also the length announced to the bank, which keeps
// the two equal.
constexpr float kCannonSeconds = 0.7f;
constexpr float kRailgunSeconds = 0.45f;
constexpr float kDeathSeconds = 0.6f;

std::vector<float> MachineGunShot() {
    MixBuffer out(Samples(kMachineGunSeconds), false);
    Burst(out, 31, 0.12f, 2400.0f, 0.9f, 0.018f, 1.0f, false);
    Tone(out, 0.08f, 320.0f, 140.0f, 0.02f, 0.02f, 0.6f);
    // Scaling comes last, so the amplitudes above set only the balance of the layers, 1.0 to 0.6;
    // the loudness is this peak.
    NormalizePeak(out.samples(), 0.35f);
    return std::move(out.samples());
}

std::vector<float> CannonShot() {
    MixBuffer out(Samples(kCannonSeconds), false);
    Tone(out, 0.7f, 110.0f, 42.0f, 0.08f, 0.16f, 1.0f);     // the thump
    Burst(out, 32, 0.6f, 500.0f, 0.7f, 0.12f, 0.9f, true);  // the blast's rumble
    Burst(out, 33, 0.1f, 3000.0f, 0.8f, 0.015f, 0.5f, false);
    NormalizePeak(out.samples(), 0.55f);
    return std::move(out.samples());
}

std::vector<float> RailgunShot() {
    MixBuffer out(Samples(kRailgunSeconds), false);
    Tone(out, 0.45f, 2400.0f, 300.0f, 0.09f, 0.12f, 0.8f);  // the charge let go
    // Half the first tone's pitch at both ends, so an octave below it, and over sooner.
    Tone(out, 0.3f, 1200.0f, 150.0f, 0.06f, 0.08f, 0.4f);
    Burst(out, 34, 0.2f, 5000.0f, 1.5f, 0.04f, 0.5f, false);
    NormalizePeak(out.samples(), 0.45f);
    return std::move(out.samples());
}

std::vector<float> ZombieDeath() {
    MixBuffer out(Samples(kDeathSeconds), false);
    Tone(out, 0.5f, 180.0f, 95.0f, 0.25f, 0.18f, 0.7f);       // a last groan
    Burst(out, 35, 0.35f, 800.0f, 2.2f, 0.07f, 0.9f, false);  // and the splat
    NormalizePeak(out.samples(), 0.45f);
    return std::move(out.samples());
}

// Registration and TurretShotClip both index this list, so the order must stay machine gun,
// cannon, railgun.
constexpr const char* kShotNames[] = {"zombie-machinegun-shot", "zombie-cannon-shot",
                                      "zombie-railgun-shot"};

void UseZombieSounds() {
    static std::once_flag added;
    std::call_once(added, [] {
        SoundBank& bank = SoundBank::Shared();
        using Render = std::vector<float> (*)();
        struct Recipe {
            const char* name;
            Render render;
            float seconds;  // its length, known before it is made
        };
        const Recipe recipes[] = {{kShotNames[0], MachineGunShot, kMachineGunSeconds},
                                  {kShotNames[1], CannonShot, kCannonSeconds},
                                  {kShotNames[2], RailgunShot, kRailgunSeconds},
                                  {"zombie-death", ZombieDeath, kDeathSeconds}};
        for (const Recipe& r : recipes) {
            // The function pointer is copied out so that the lambda doesn't depend on this local
            // array, which is gone once registration ends.
            const Render render = r.render;
            bank.Add({{r.name},
                      kSampleRate,
                      [render] { return std::vector<std::vector<float>>{render()}; },
                      1,
                      {Samples(r.seconds)}});
        }
    });
}

}  // namespace

AudioClipRef TurretShotClip(TurretKind kind) {
    UseZombieSounds();
    switch (kind) {
        case TurretKind::Cannon:
            return SoundBank::Shared().Find(kShotNames[1]);
        case TurretKind::Railgun:
            return SoundBank::Shared().Find(kShotNames[2]);
        case TurretKind::MachineGun:
        case TurretKind::None:
            break;
    }
    return SoundBank::Shared().Find(kShotNames[0]);
}

AudioClipRef ZombieDeathClip() {
    UseZombieSounds();
    return SoundBank::Shared().Find("zombie-death");
}

AudioClipRef ZombieMusicClip() {
    return common::MusicClip(common::MusicLayer::Tense);
}

}  // namespace hk::zombies
