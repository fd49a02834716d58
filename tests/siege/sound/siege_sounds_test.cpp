// The siege's synthesised sounds, with the music it plays: lengths, levels, seams and
// determinism (the music's own shape and levels: tests/common/sound/music_test.cpp).

#include "siege/sound/siege_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "common/sound/music_clips.h"
#include "platform/audio/sound_bank.h"
#include "siege/sound/siege_effects.h"

namespace hk::siege {
namespace {

using common::kMusicLayerCount;
using common::MusicClip;
using common::MusicLayer;
using common::UseMatchMusic;

// Root mean square of the samples from `from` up to but not including `to`: 0.3 and 0.4 give
// sqrt(0.25 / 2) = 0.354. The sum is kept in double so that long clips don't lose small squares,
// and an empty range gives 0 instead of dividing by zero.
float Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f;
}

// Music layers first, then the effects, all from the shared bank. Counting up to the two totals
// relies on the enum values running from 0 without gaps.
std::vector<AudioClipRef> AllClips() {
    std::vector<AudioClipRef> clips;
    for (int i = 0; i < kMusicLayerCount; ++i) clips.push_back(MusicClip(MusicLayer(i)));
    for (int i = 0; i < kSiegeEffectCount; ++i) clips.push_back(SiegeEffectClip(SiegeEffect(i)));
    return clips;
}

// ---- Shape of the clips ----

TEST(SiegeSoundClips, HaveTheirLengthsAndFormat) {
    struct Case {
        SiegeEffect effect;
        float seconds;
    };
    const Case cases[] = {
        {SiegeEffect::BowRelease, 0.5f},   {SiegeEffect::ArrowHit, 0.35f},
        {SiegeEffect::SpiderDeath, 0.9f},  {SiegeEffect::PrincessScream, 1.5f},
        {SiegeEffect::GameOver, 3.4f},     {SiegeEffect::GameOverToll, 5.0f},
        {SiegeEffect::BloodSplash, 0.55f}, {SiegeEffect::UiClick, 0.08f},
    };
    for (const Case& c : cases) {
        const AudioClip& clip = *SiegeEffectClip(c.effect);
        // Allows a difference of one sample's duration.
        EXPECT_NEAR(clip.length, c.seconds, 1.0f / 44100.0f) << clip.name;
        // Rounded, not truncated, because a product such as 0.35 * 44100 = 15435 may land just
        // below the whole number in floating point. The sample count equals the frame count only
        // because effects have one channel.
        EXPECT_EQ(clip.Samples().size(), static_cast<size_t>(std::lround(c.seconds * 44100.0f)))
            << clip.name;
    }
    // Effects are mono, to be placed by where they happen; music fills both sides.
    for (const AudioClipRef& clip : AllClips()) {
        // Music is told from effects by these three names, so a new layer must be added here or it
        // will be expected to be mono.
        const bool music = clip->name == "calm" || clip->name == "tense" || clip->name == "frantic";
        EXPECT_EQ(clip->sampleRate, 44100) << clip->name;
        EXPECT_EQ(clip->channels, music ? 2 : 1) << clip->name;
    }
}

TEST(SiegeSoundClips, NamesAreUniqueAndFindable) {
    // Anything the bank prints while clips are made and looked up lands in this capture, which
    // must end up empty.
    testing::internal::CaptureStderr();
    SoundBank& bank = SoundBank::Shared();
    std::set<std::string> names;
    for (const AudioClipRef& clip : AllClips()) {
        // The insertion reports false when the name is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(names.insert(clip->name).second) << clip->name;
        EXPECT_EQ(bank.Find(clip->name), clip);
    }
    EXPECT_EQ(MusicClip(MusicLayer::Calm)->name, "calm");
    EXPECT_EQ(MusicClip(MusicLayer::Tense)->name, "tense");
    EXPECT_EQ(MusicClip(MusicLayer::Frantic)->name, "frantic");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A second capture, since reading the first one ended it. An unknown name must give null and
    // exactly this one line.
    testing::internal::CaptureStderr();
    EXPECT_EQ(bank.Find("trumpet"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hexkeep: no sound named 'trumpet'\n");
}

// ---- Levels ----

TEST(SiegeSoundLevels, NoSampleLeavesTheUnitRange) {
    for (const AudioClipRef& clip : AllClips()) {
        // Bad samples are counted and checked once per clip, so a broken clip gives one failure
        // and not thousands.
        size_t bad = 0;
        for (float s : clip->Samples())
            if (!(std::fabs(s) <= 1.0f)) ++bad;  // NaN counts as out of range
        EXPECT_EQ(bad, 0u) << clip->name;
    }
}

TEST(SiegeSoundLevels, EveryEffectIsAudible) {
    for (int i = 0; i < kSiegeEffectCount; ++i) {
        const AudioClip& clip = *SiegeEffectClip(SiegeEffect(i));
        // Measured over the whole clip, quiet tail included; 0.05 is about 26 dB below full scale.
        EXPECT_GT(Rms(clip.Samples(), 0, clip.Samples().size()), 0.05f) << clip.name;
    }
}

// ---- Seams ----

TEST(SiegeSoundSeams, EffectsEndAtRest) {
    // A sound cut off while still ringing clicks.
    for (int i = 0; i < kSiegeEffectCount; ++i) {
        const AudioClip& clip = *SiegeEffectClip(SiegeEffect(i));
        // Only the very last sample is looked at; 0.002 is about 54 dB below full scale.
        EXPECT_LT(std::fabs(clip.Samples().back()), 0.002f) << clip.name;
    }
}

// ---- Determinism ----

TEST(SiegeSoundSynthesis, MakesTheSameSamplesEveryTimeAtTheLengthsGivenBeforehand) {
    // A bank of its own makes the siege's sounds a second time, apart from the shared one.
    SoundBank fresh;
    AddSiegeSounds(fresh);
    // Must come before the loop below, which asks for the samples and so has them made.
    for (const std::string& name : fresh.names())
        EXPECT_FALSE(fresh.Find(name)->ready()) << name << ": made only when needed";
    for (const AudioClipRef& clip : AllClips()) {
        const AudioClipRef again = fresh.Find(clip->name);
        ASSERT_NE(again, nullptr) << clip->name;
        // If both banks handed out the same clip, the comparison of samples would compare it with
        // itself and prove nothing.
        EXPECT_NE(again, clip) << clip->name;
        // Read before the samples are asked for, so that it is the length announced and not one
        // corrected by the synthesis.
        const float promised = again->length;
        testing::internal::CaptureStderr();  // a length other than the one given is reported
        EXPECT_EQ(again->Samples(), clip->Samples()) << clip->name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << clip->name;
        EXPECT_EQ(again->length, promised);
    }
    for (int i = 0; i < kSiegeEffectCount; ++i) {
        // Renders the effect directly, past both banks, and expects the same samples to the last
        // bit.
        EXPECT_EQ(RenderEffect(SiegeEffect(i)), SiegeEffectClip(SiegeEffect(i))->Samples())
            << ClipName(SiegeEffect(i));
    }
}

TEST(SiegeSoundSynthesis, SharedBankMakesEachClipOnce) {
    EXPECT_EQ(SiegeEffectClip(SiegeEffect::UiClick), SiegeEffectClip(SiegeEffect::UiClick));
    // Makes sure something has been synthesised before the time spent is read, even when this test
    // runs alone.
    SiegeEffectClip(SiegeEffect::UiClick)->Samples();
    EXPECT_EQ(MusicClip(MusicLayer::Tense), MusicClip(MusicLayer::Tense));
    EXPECT_GT(SoundBank::Shared().synthesisSeconds(), 0.0);
}

TEST(SiegeSoundSynthesis, SharesTheGamesMusicWithoutAddingItTwice) {
    // The zombie defence asks for the match's music on its own; the siege's sounds take the same
    // recipes, whichever comes first, and the bank refuses nothing.
    testing::internal::CaptureStderr();
    // Taken before the two calls below, so that the later lookup shows whether either of them
    // replaced the clip.
    const AudioClipRef tense = MusicClip(MusicLayer::Tense);
    UseSiegeSounds();
    UseMatchMusic();
    EXPECT_EQ(SoundBank::Shared().Find("tense"), tense);
    EXPECT_EQ(SoundBank::Shared().Find("calm"), MusicClip(MusicLayer::Calm));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace hk::siege
