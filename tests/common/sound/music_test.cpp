// The game's music, which both modes play: one loop of sixteen bars for every layer, music in
// every bar, the frantic layer driving harder than the tense one, seamless loops, and a shared
// bank that hands out each layer once.

#include "common/sound/music_clips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/sound_bank.h"

namespace hk::common {
namespace {

constexpr float kBarSeconds = 4.0f * 60.0f / 112.0f;

float Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
    return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f;
}

TEST(GameMusic, LayersShareOneLoopOfSixteenBars) {
    const AudioClip& calm = *MusicClip(MusicLayer::Calm);
    EXPECT_NEAR(calm.length, 16.0f * kBarSeconds, 1e-4f);
    EXPECT_FLOAT_EQ(MusicLoopSeconds(), calm.length);
    for (MusicLayer layer : {MusicLayer::Tense, MusicLayer::Frantic}) {
        const AudioClip& clip = *MusicClip(layer);
        EXPECT_EQ(clip.Samples().size(), calm.Samples().size()) << clip.name;
        EXPECT_EQ(clip.length, calm.length) << clip.name;
    }
}

TEST(GameMusic, EveryBarOfEveryLayerHasMusic) {
    const size_t barSamples = static_cast<size_t>(std::lround(kBarSeconds * 44100.0f));
    for (int i = 0; i < kMusicLayerCount; ++i) {
        const AudioClip& clip = *MusicClip(MusicLayer(i));
        const size_t bar2 = barSamples * static_cast<size_t>(clip.channels);
        for (size_t bar = 0; bar < 16; ++bar)
            EXPECT_GT(Rms(clip.Samples(), bar * bar2, (bar + 1) * bar2), 0.03f)
                << clip.name << " bar " << bar + 1;
    }
}

TEST(GameMusic, FranticDrivesHarderThanTense) {
    const auto& tense = MusicClip(MusicLayer::Tense)->Samples();
    const auto& frantic = MusicClip(MusicLayer::Frantic)->Samples();
    EXPECT_GT(Rms(frantic, 0, frantic.size()), 1.1f * Rms(tense, 0, tense.size()));
}

TEST(GameMusic, LoopsWithoutAJump) {
    // Notes that ring past the end continue at the start, so the wrap is no rougher than any
    // other step of the music.
    for (int i = 0; i < kMusicLayerCount; ++i) {
        const auto& s = MusicClip(MusicLayer(i))->Samples();
        float largestStep = 0.0f;
        for (size_t k = 1; k < s.size(); ++k)
            largestStep = std::max(largestStep, std::fabs(s[k] - s[k - 1]));
        EXPECT_LE(std::fabs(s.front() - s.back()), 0.5f * largestStep) << ClipName(MusicLayer(i));
    }
}

TEST(GameMusic, EachLayerIsOneStereoClipOfTheSharedBank) {
    testing::internal::CaptureStderr();
    for (int i = 0; i < kMusicLayerCount; ++i) {
        const AudioClipRef clip = MusicClip(MusicLayer(i));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, ClipName(MusicLayer(i)));
        EXPECT_EQ(clip->channels, 2) << clip->name;
        EXPECT_EQ(clip->sampleRate, 44100) << clip->name;
        EXPECT_EQ(MusicClip(MusicLayer(i)), clip) << clip->name;
        EXPECT_EQ(SoundBank::Shared().Find(clip->name), clip) << clip->name;
    }
    // Asking again adds nothing twice (the bank would say so).
    UseMenuMusic();
    UseMatchMusic();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(GameMusic, AFreshBankMakesTheSameSamplesOnlyWhenNeeded) {
    SoundBank fresh;
    AddMenuMusic(fresh);
    AddMatchMusic(fresh);
    EXPECT_EQ(fresh.names(), (std::vector<std::string>{"calm", "tense", "frantic"}));
    for (const std::string& name : fresh.names())
        EXPECT_FALSE(fresh.Find(name)->ready()) << name << ": made only when needed";
    for (int i = 0; i < kMusicLayerCount; ++i) {
        const AudioClipRef clip = fresh.Find(ClipName(MusicLayer(i)));
        ASSERT_NE(clip, nullptr);
        EXPECT_NE(clip, MusicClip(MusicLayer(i)));
        EXPECT_EQ(clip->Samples(), MusicClip(MusicLayer(i))->Samples()) << clip->name;
    }
}

}  // namespace
}  // namespace hk::common
