/*
 * Supplies the two defender sounds by different routes: the bow's release is looked up in the
 * shared bank, while the cry is rendered here sample by sample, once, and then kept.
 */
#include "siege/sound/defender_sounds.h"

#include <cmath>
#include <vector>

#include "platform/core/random.h"
#include "siege/sound/siege_sounds.h"

namespace hk::siege {

namespace {
constexpr int kRate = 22050;
constexpr float kTwoPi = 6.2831853f;
}  // namespace

AudioClipRef MakeBowReleaseClip() {
    return SiegeEffectClip(SiegeEffect::BowRelease);
}

AudioClipRef MakeBowmanCryClip() {
    // The static's initialiser runs on the first call only, so later calls return the same clip
    // without synthesising again.
    static const AudioClipRef clip = [] {
        Random noise(22);
        const int count = kRate * 7 / 10;
        std::vector<float> samples(static_cast<size_t>(count));
        float phase = 0.0f;
        for (int i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / kRate;
            // A voice: a buzzing fundamental with a vowel-like band, sliding down.
            const float f = 320.0f - 170.0f * t + 12.0f * std::sin(kTwoPi * 6.0f * t);
            // Phase is accumulated because f changes every sample; sin(kTwoPi * f * t) would bend
            // the pitch wrongly as t grows.
            phase += kTwoPi * f / kRate;
            float voice = 0.0f;
            for (int h = 1; h <= 6; ++h) {
                const float band =
                    std::exp(-std::pow((static_cast<float>(h) * f - 750.0f) / 500.0f, 2.0f));
                voice +=
                    (0.3f + band) * std::sin(static_cast<float>(h) * phase) / static_cast<float>(h);
            }
            const float breath = 0.08f * noise.Range(-1.0f, 1.0f);
            // Full level comes at t = 0.04 s.
            const float envelope = std::min(1.0f, t * 25.0f) * std::exp(-t * 3.2f);
            samples[static_cast<size_t>(i)] = 0.45f * (voice + breath) * envelope;
        }
        return MakeAudioClip("bowman_cry", kRate, 1, std::move(samples));
    }();
    return clip;
}

}  // namespace hk::siege
