/*
 * Builds the pour of boiling oil as a reusable template, sound included. A clip of filtered noise
 * is computed on first use and played from the template's root, beside the emitter whose drops
 * collide with spiders and report it. Two child nodes add a bright splash and rising steam, for
 * which no collision is set up here. The root also carries the camera shake, and its emitter's
 * stop action ends the whole pour. The clip and the template sit in function-local statics, so
 * later calls share the first result.
 */
#include "siege/scene/oil_template.h"

#include <cmath>
#include <vector>

#include "common/settings/settings.h"
#include "platform/audio/audio.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/particle_emitter.h"
#include "siege/scene/siege_feedback.h"
#include "siege/scene/tuning.h"

namespace hk::siege {

namespace st = tuning;

namespace {

/// Hot oil hitting stone: a hiss of bright noise with crackles, dying away.
AudioClipRef SizzleClip() {
    // Computed on the first call: 2 s at 22050 samples a second is 44100 rounds of the loop, which
    // later calls skip.
    static const AudioClipRef clip = [] {
        constexpr int kRate = 22050;
        // A local generator with a fixed seed gives the same sound each time and takes no draws
        // from the scene's generators.
        Random noise(31);
        const int count = kRate * 2;
        std::vector<float> samples(static_cast<size_t>(count));
        float low = 0.0f;
        for (int i = 0; i < count; ++i) {
            const float t = static_cast<float>(i) / kRate;
            const float white = noise.Range(-1.0f, 1.0f);
            // A one-pole low-pass filter: low moves a quarter of the way to each new sample, so
            // subtracting it leaves the fast changes. From low = 0, a white of 0.8 gives low = 0.2
            // and a hiss of 0.6.
            low += 0.25f * (white - low);
            const float hiss = white - low;  // the high part of the noise
            // About one sample in 500 crackles, some 44 a second.
            const float crackle = noise.Value() < 0.002f ? noise.Range(-1.0f, 1.0f) : 0.0f;
            // Rises from silence in 1/30 s, so the clip does not start with a click, then decays:
            // about 0.20 is left after 1 s and 0.04 at the end.
            const float envelope = std::min(1.0f, t * 30.0f) * std::exp(-t * 1.6f);
            samples[static_cast<size_t>(i)] = envelope * (0.45f * hiss + 0.8f * crackle);
        }
        return MakeAudioClip("oil_sizzle", kRate, 1, std::move(samples));
    }();
    return clip;
}

}  // namespace

TemplateRef MakeBoilingOilTemplate() {
    static const TemplateRef oil = MakeTemplate("BoilingOil", [](Node& root) {
        auto* drops = root.AddComponent<ParticleEmitter>();
        drops->duration = st::kOilPourSeconds;
        drops->rateOverTime = st::kOilDropsPerSecond;
        drops->maxParticles = st::kOilMaxDrops;
        drops->stopAction = StopAction::Destroy;
        drops->startLifetime = {st::kOilDropMinSeconds, st::kOilDropMaxSeconds};
        drops->startSpeed = {st::kOilDropMinSpeed, st::kOilDropMaxSpeed};
        drops->startSize = {st::kOilDropMinSize, st::kOilDropMaxSize};
        drops->spreadAngle = st::kOilSpreadDegrees;
        drops->gravityFactor = 1.0f;
        drops->startColor = st::kOilHotColor;
        drops->endColor = st::kOilCoolColor;
        drops->collide = true;
        // The stone is on the Tower layer, which this mask leaves out, so drops fall past the
        // ledge instead of bouncing on it.
        drops->collisionMask = LayerMask({"Spiders"});
        drops->lifetimeLoss = st::kOilSplashLifeLoss;
        drops->bounce = st::kOilSplashBounce;
        drops->sendCollisionReports = true;
        auto* sizzle = root.AddComponent<AudioSource>(SizzleClip(), false, true);
        sizzle->SetVolume(st::kOilSizzleVolume);
        sizzle->placedOnScreen = true;

        // For looks only: neither touches a spider, and their draws are the cosmetic ones.
        Scene& scene = root.scene();
        NodeHandle splash = scene.CreateNode("OilSplash", root.handle());
        splash->SetLocalRotation(EulerToQuat(glm::vec3(50.0f, 0.0f, 0.0f)));  // out and down
        auto* bright = splash->AddComponent<ParticleEmitter>();
        bright->cosmetic = true;
        bright->duration = 0.3f;
        bright->rateOverTime = 0.0f;
        // Two equal bursts, with no steady rate between them; the second, at 0.15 s, must stay
        // inside the 0.3 s duration.
        bright->bursts = {{0.0f, st::kOilSplashCount / 2}, {0.15f, st::kOilSplashCount / 2}};
        bright->startLifetime = {0.5f * st::kOilSplashSeconds, st::kOilSplashSeconds};
        bright->startSpeed = {3.0f, 9.0f};
        bright->startSize = {0.4f, 1.1f};
        bright->spreadAngle = 65.0f;
        bright->gravityFactor = 1.0f;
        bright->startColor = glm::vec4(1.0f, 0.85f, 0.35f, 1.0f);
        // The hot colour at zero alpha, so a drop fades out instead of vanishing at full strength.
        bright->endColor =
            glm::vec4(st::kOilHotColor.r, st::kOilHotColor.g, st::kOilHotColor.b, 0.0f);
        NodeHandle steam = scene.CreateNode("OilSteam", root.handle());
        steam->SetLocalRotation(EulerToQuat(glm::vec3(-60.0f, 0.0f, 0.0f)));  // out and up
        auto* cloud = steam->AddComponent<ParticleEmitter>();
        cloud->cosmetic = true;
        cloud->duration = st::kOilPourSeconds;
        // Dividing by the pour's length keeps the total at the steam count if that length is
        // retuned.
        cloud->rateOverTime = static_cast<float>(st::kOilSteamCount) / st::kOilPourSeconds;
        cloud->startLifetime = {0.6f * st::kOilSteamSeconds, st::kOilSteamSeconds};
        cloud->startSpeed = {0.8f, 2.0f};
        cloud->startSize = {1.0f, 2.2f};
        cloud->spreadAngle = 40.0f;
        cloud->gravityFactor = -0.04f;
        cloud->startColor = glm::vec4(0.95f, 0.92f, 0.86f, 0.45f);
        cloud->endColor = glm::vec4(0.9f, 0.9f, 0.9f, 0.0f);
        auto* shake = root.AddComponent<PourShake>();
        shake->strength = st::kPourShakeStrength;
        shake->seconds = st::kPourShakeSeconds;
        root.AddComponent<common::PulseOnArrival>(st::kPourPulse);
    });
    return oil;
}

}  // namespace hk::siege
