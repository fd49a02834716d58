// OpenAL mixing into memory: what the scene's sources play comes out of the mix at their volume,
// placed by their pan, and through the limiter, however many loud sounds pile up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio_openal.h"
#include "platform/audio/loudness.h"
#include "platform/core/scene.h"
#include "test_steps.h"

namespace hk {
namespace {

// Plays generated tones through scene sources with OpenAL mixing into memory, then measures the
// pulled samples for side, peak and silence. Run() steps the scene and pulls a piece of sound
// after each frame, so changes to the sources show up in the samples that follow. The fixture
// holds the mix output by shared pointer, so it can still be pulled after the backend is replaced.
AudioClipRef Tone(float amplitude, float hz, float seconds) {
    std::vector<float> s(static_cast<size_t>(seconds * 48000.0f));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * std::sin(6.2831853f * hz * static_cast<float>(i) / 48000.0f);
    return MakeAudioClip("tone", 48000, 1, std::move(s));
}

class OpenAlMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        mix = InstallMixedOpenAlAudio(scene);
        // Skipping in SetUp keeps the test body from running, so the tests use mix without a null
        // check.
        if (!mix) GTEST_SKIP() << "this OpenAL cannot mix into memory";
    }
    /// Runs frames and pulls their sound, as a recording does.
    std::vector<float> Run(int frames) {
        std::vector<float> out;
        for (int i = 0; i < frames; ++i) {
            scene.Frame(kFrame);
            // 800 stereo frames are 1/60 s at 48000 Hz, so Run(30) yields half a second.
            std::vector<float> piece(800 * 2);
            mix->Pull(piece.data(), 800);
            out.insert(out.end(), piece.begin(), piece.end());
        }
        return out;
    }
    AudioSource& Source(AudioClipRef clip, float volume, float pan) {
        auto* s = scene.CreateNode("Sound")->AddComponent<AudioSource>(std::move(clip));
        s->SetVolume(volume);
        s->SetPan(pan);
        return *s;
    }
    Scene scene;
    std::shared_ptr<MixOutput> mix;
};

TEST_F(OpenAlMixTest, APannedSoundComesOutOfItsSide) {
    struct Case {
        float pan;
        bool louderLeft;
    };
    for (const Case& c : {Case{-1.0f, true}, Case{1.0f, false}}) {
        SCOPED_TRACE(c.pan);
        AudioSource& s = Source(Tone(0.3f, 440.0f, 1.0f), 1.0f, c.pan);
        s.Play();
        const std::vector<float> out = Run(30);
        double left = 0.0, right = 0.0;
        for (size_t i = 0; i < out.size(); i += 2) {
            left += out[i] * out[i];
            right += out[i + 1] * out[i + 1];
        }
        EXPECT_GT(left + right, 1.0);
        const double near = c.louderLeft ? left : right, far = c.louderLeft ? right : left;
        // These are sums of squares, so a factor of 10 means 10 dB between the sides.
        EXPECT_GT(near, 10.0 * far);
        s.Stop();
        // Pulls out what is still in the mix after the stop, so the left case does not leak into
        // the right one.
        Run(10);
    }
}

TEST_F(OpenAlMixTest, LoudSoundsPiledUpNeverReachFullScale) {
    // Eight full-scale tones at once would peak near 8 unmixed.
    for (int i = 0; i < 8; ++i)
        Source(Tone(1.0f, 110.0f * static_cast<float>(i + 1), 2.0f), 1.0f,
               -1.0f + 0.25f * static_cast<float>(i))
            .Play();
    // 90 frames pull 72000 samples per channel, 1.5 s at 48000 Hz. The tones last 2 s, so all
    // eight are still sounding at the end.
    const SoundMeasure m = MeasureSound(Run(90), 2, mix->sampleRate());
    EXPECT_EQ(m.samplesAtFullScale, 0);
    // The small slack allows for rounding in the conversion to decibels.
    EXPECT_LE(m.peakDb, -1.0f + 1e-3f);
    EXPECT_GT(m.peakDb, -2.0f) << "limited, not muted";
}

TEST_F(OpenAlMixTest, AGroupsVolumeAndTheMuteReachTheMix) {
    AudioSource& music = Source(Tone(0.2f, 330.0f, 4.0f), 1.0f, 0.0f);
    music.SetBus(AudioBus::Music);
    music.Play();
    AudioSystem& system = scene.Get<AudioSystem>();
    Run(10);  // past the start
    const float full = MeasureSound(Run(20), 2, mix->sampleRate()).peak;
    system.SetBusVolume(AudioBus::Music, 0.5f);
    Run(3);  // OpenAL eases a gain change over a few milliseconds
    const float half = MeasureSound(Run(20), 2, mix->sampleRate()).peak;
    system.SetBusVolume(AudioBus::Effects, 0.0f);  // another group changes nothing here
    Run(3);
    const float stillHalf = MeasureSound(Run(20), 2, mix->sampleRate()).peak;
    system.SetMuted(true);
    Run(3);
    const float muted = MeasureSound(Run(20), 2, mix->sampleRate()).peak;
    EXPECT_GT(full, 0.05f);
    EXPECT_NEAR(half / full, 0.5f, 0.02f);
    EXPECT_NEAR(stillHalf / full, 0.5f, 0.02f);
    EXPECT_EQ(muted, 0.0f);
}

TEST_F(OpenAlMixTest, SilenceWhenNothingPlaysAndAfterTheBackendHasGone) {
    EXPECT_EQ(MeasureSound(Run(10), 2, 48000).peak, 0.0f);
    scene.Get<AudioSystem>().SetBackend(std::make_unique<SilentAudioBackend>());
    // Filled with ones so that a Pull that wrote nothing would fail; it has to overwrite the
    // buffer with zeros.
    std::vector<float> after(200, 1.0f);
    mix->Pull(after.data(), 100);
    EXPECT_EQ(*std::max_element(after.begin(), after.end()), 0.0f);
}

TEST_F(OpenAlMixTest, AKeptScenesSoundsHoldWhereTheyAreAndGoOnFromThere) {
    AudioSource& s = Source(Tone(0.3f, 440.0f, 2.0f), 1.0f, 0.0f);
    s.Play();
    EXPECT_GT(MeasureSound(Run(10), 2, 48000).peak, 0.1f);
    const float at = s.time();
    scene.Suspend();
    std::vector<float> away(4800 * 2, 1.0f);
    mix->Pull(away.data(), 4800);  // a tenth of a second of the mix, were anyone to pull it
    // Past the limiter's look-ahead and the pause's short fade, nothing plays.
    const std::vector<float> quiet(away.begin() + 2400 * 2, away.end());
    EXPECT_EQ(MeasureSound(quiet, 2, 48000).peak, 0.0f);
    EXPECT_NEAR(s.time(), at, 1e-3f);
    scene.Resume();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_GT(MeasureSound(Run(5), 2, 48000).peak, 0.1f);
    EXPECT_GT(s.time(), at);
    EXPECT_LT(s.time(), at + 0.1f) << "on from where it stood, not from where it would be";
}

}  // namespace
}  // namespace hk
