// The synthesised sounds: lengths, levels, loop seams and determinism.

#include "platform/audio/sound_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace hk {
namespace {

// Four beats at 112 beats per minute: 240 / 112 is about 2.1429 seconds, which at 44100 samples
// per second is 94500 samples.
constexpr float kBarSeconds = 4.0f * 60.0f / 112.0f;

// Covers the half-open range [from, to) and does not check it against the size, so callers must
// stay inside the clip. An empty range gives 0 instead of dividing by zero. The sum is a double
// because a music layer has over a million samples, and a float total would start to lose small
// squares.
float Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f;
}

// Casts plain indices to the enums, so it relies on their values running from 0 up to the counts
// without gaps.
std::vector<AudioClipRef> AllClips(const SoundBank& bank) {
    std::vector<AudioClipRef> clips;
    for (int i = 0; i < kMusicLayerCount; ++i) clips.push_back(bank.music(MusicLayer(i)));
    for (int i = 0; i < kEffectCount; ++i) clips.push_back(bank.effect(Effect(i)));
    return clips;
}

// ---- Shape of the clips ----

TEST(SoundBankClips, HaveTheirLengthsAndFormat) {
    struct Case {
        Effect effect;
        float seconds;
    };
    const Case cases[] = {
        {Effect::BowRelease, 0.5f},     {Effect::ArrowHit, 0.35f}, {Effect::SpiderDeath, 0.9f},
        {Effect::PrincessScream, 1.5f}, {Effect::GameOver, 3.4f},  {Effect::GameOverToll, 5.0f},
        {Effect::BloodSplash, 0.55f},   {Effect::UiClick, 0.08f},
    };
    const SoundBank& bank = SoundBank::Shared();
    for (const Case& c : cases) {
        const AudioClip& clip = *bank.effect(c.effect);
        // The tolerance is one sample period, so a length derived from a rounded sample count
        // still passes.
        EXPECT_NEAR(clip.length, c.seconds, 1.0f / 44100.0f) << clip.name;
        // Rounding rather than truncating keeps a product that lands just under a whole number
        // from losing a sample: 0.35 s has to give 15435.
        EXPECT_EQ(clip.samples.size(), static_cast<size_t>(std::lround(c.seconds * 44100.0f)))
            << clip.name;
    }
    for (const AudioClipRef& clip : AllClips(bank)) {
        EXPECT_EQ(clip->sampleRate, 44100) << clip->name;
        EXPECT_EQ(clip->channels, 1) << clip->name;
    }
}

TEST(SoundBankClips, MusicLayersShareOneLoopOfSixteenBars) {
    const SoundBank& bank = SoundBank::Shared();
    const AudioClip& calm = *bank.music(MusicLayer::Calm);
    EXPECT_NEAR(calm.length, 16.0f * kBarSeconds, 1e-4f);
    EXPECT_FLOAT_EQ(MusicLoopSeconds(), calm.length);
    // The layers must match sample for sample, not just nearly: looped side by side, a difference
    // of one sample would grow with every pass.
    for (MusicLayer layer : {MusicLayer::Tense, MusicLayer::Frantic}) {
        const AudioClip& clip = *bank.music(layer);
        EXPECT_EQ(clip.samples.size(), calm.samples.size()) << clip.name;
        EXPECT_EQ(clip.length, calm.length) << clip.name;
    }
}

TEST(SoundBankClips, NamesAreUniqueAndFindable) {
    // Successful lookups must print nothing. Googletest allows one stderr capture at a time, so
    // this one is read, and thereby ended, before the capture for the failing lookup starts.
    testing::internal::CaptureStderr();
    const SoundBank& bank = SoundBank::Shared();
    std::set<std::string> names;
    for (const AudioClipRef& clip : AllClips(bank)) {
        // insert reports false in second when an earlier clip already took the name.
        EXPECT_TRUE(names.insert(clip->name).second) << clip->name;
        EXPECT_EQ(bank.Find(clip->name), clip);
    }
    EXPECT_EQ(bank.music(MusicLayer::Calm)->name, "calm");
    EXPECT_EQ(bank.music(MusicLayer::Tense)->name, "tense");
    EXPECT_EQ(bank.music(MusicLayer::Frantic)->name, "frantic");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    EXPECT_EQ(bank.Find("trumpet"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hexkeep: no sound named 'trumpet'\n");
}

// ---- Levels ----

TEST(SoundBankLevels, NoSampleLeavesTheUnitRange) {
    for (const AudioClipRef& clip : AllClips(SoundBank::Shared())) {
        // Bad samples are counted and checked once per clip, so a broken clip gives one failure
        // instead of thousands.
        size_t bad = 0;
        for (float s : clip->samples)
            if (!(std::fabs(s) <= 1.0f)) ++bad;  // NaN counts as out of range
        EXPECT_EQ(bad, 0u) << clip->name;
    }
}

TEST(SoundBankLevels, EveryEffectIsAudible) {
    for (int i = 0; i < kEffectCount; ++i) {
        const AudioClip& clip = *SoundBank::Shared().effect(Effect(i));
        // The level is averaged over the whole clip, so a long quiet tail pulls it down as well.
        EXPECT_GT(Rms(clip.samples, 0, clip.samples.size()), 0.05f) << clip.name;
    }
}

TEST(SoundBankLevels, EveryBarOfEveryLayerHasMusic) {
    // 94500 samples. Sixteen of these make 1512000, the full loop, so the last bar ends exactly at
    // the end of the clip.
    const size_t barSamples = static_cast<size_t>(std::lround(kBarSeconds * 44100.0f));
    for (int i = 0; i < kMusicLayerCount; ++i) {
        const AudioClip& clip = *SoundBank::Shared().music(MusicLayer(i));
        for (size_t bar = 0; bar < 16; ++bar)
            EXPECT_GT(Rms(clip.samples, bar * barSamples, (bar + 1) * barSamples), 0.03f)
                << clip.name << " bar " << bar + 1;
    }
}

TEST(SoundBankLevels, FranticDrivesHarderThanTense) {
    const SoundBank& bank = SoundBank::Shared();
    const auto& tense = bank.music(MusicLayer::Tense)->samples;
    const auto& frantic = bank.music(MusicLayer::Frantic)->samples;
    // The margin is ten percent in amplitude, a little over 0.8 dB.
    EXPECT_GT(Rms(frantic, 0, frantic.size()), 1.1f * Rms(tense, 0, tense.size()));
}

// ---- Seams ----

TEST(SoundBankSeams, MusicLoopsWithoutAJump) {
    // Notes that ring past the end continue at the start, so the wrap is no rougher than any
    // other step of the music.
    for (int i = 0; i < kMusicLayerCount; ++i) {
        const auto& s = SoundBank::Shared().music(MusicLayer(i))->samples;
        // Covers the steps inside the clip; the step from the last sample back to the first is
        // left out, since that is the one being judged against it.
        float largestStep = 0.0f;
        for (size_t k = 1; k < s.size(); ++k)
            largestStep = std::max(largestStep, std::fabs(s[k] - s[k - 1]));
        EXPECT_LE(std::fabs(s.front() - s.back()), 0.5f * largestStep)
            << MusicLayerName(MusicLayer(i));
    }
}

TEST(SoundBankSeams, EffectsEndAtRest) {
    // A sound cut off while still ringing clicks.
    for (int i = 0; i < kEffectCount; ++i) {
        const AudioClip& clip = *SoundBank::Shared().effect(Effect(i));
        // 0.002 of full scale is about -54 dB. Reading back() needs a clip with at least one
        // sample.
        EXPECT_LT(std::fabs(clip.samples.back()), 0.002f) << clip.name;
    }
}

// ---- Determinism ----

TEST(SoundSynthesis, MakesTheSameSamplesEveryTime) {
    const SoundBank& bank = SoundBank::Shared();
    for (int i = 0; i < kEffectCount; ++i) {
        const AudioClipRef again = MakeEffectClip(Effect(i));
        // Compares the floats exactly, with no tolerance, so noise seeded differently on each run
        // would fail here.
        EXPECT_EQ(again->samples, bank.effect(Effect(i))->samples) << again->name;
        EXPECT_EQ(again->name, bank.effect(Effect(i))->name);
    }
    for (int i = 0; i < kMusicLayerCount; ++i) {
        const AudioClipRef again = MakeMusicClip(MusicLayer(i));
        EXPECT_EQ(again->samples, bank.music(MusicLayer(i))->samples) << again->name;
    }
}

TEST(SoundSynthesis, SharedBankIsMadeOnce) {
    // Compares addresses: both calls must return the same object, not two equal banks.
    EXPECT_EQ(&SoundBank::Shared(), &SoundBank::Shared());
    EXPECT_EQ(SoundBank::Shared().effect(Effect::UiClick),
              SoundBank::Shared().effect(Effect::UiClick));
    EXPECT_GT(SoundBank::Shared().synthesisSeconds(), 0.0);
}

}  // namespace
}  // namespace hk
