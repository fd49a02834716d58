// The game's own mix as a recording of a run hears it (the speaker gets the same): a bot's match
// in either mode never reaches full scale however much goes on at once, and the menu's music sits
// about 20 dB under full scale.

#include <gtest/gtest.h>

#include "scoped_env.h"
#include "scratch_dir.h"

#include <filesystem>
#include <string>

#include "platform/audio/loudness.h"
#include "platform/audio/wav.h"
#include "platform/host/host.h"
#include "scenes/scene_registry.h"

namespace hk {
namespace {

struct Recorded {
    std::vector<float> sound;
    int rate = 0;
    HostReport report;
};

Recorded RecordRun(const std::string& scene, const std::string& autoplay, double seconds) {
    // The player's volumes at their defaults, whatever another test stored.
    ScopedEnv env;
    env.Set("HEXKEEP_DATA_DIR", (ScratchDir() / "sound-data").string());
    HostOptions o;
    o.scene = scene;
    o.autoplay = autoplay;
    o.seed = 7;
    o.seconds = seconds;
    o.recordSoundPath = (ScratchDir() / (scene + "-" + autoplay + ".wav")).string();
    std::string error;
    auto host = Host::Open(o, Scenes(), &error);
    EXPECT_TRUE(host) << error;
    Recorded r;
    if (!host) return r;
    host->onRecordedSound = [&](const float* samples, size_t count) {
        r.sound.insert(r.sound.end(), samples, samples + count);
    };
    while (host->Frame(o.dt)) {
    }
    r.rate = host->recordingRate();
    r.report = host->Finish();
    // What was written is what was heard.
    WavData wav;
    EXPECT_TRUE(ReadWav(o.recordSoundPath, &wav, &error)) << error;
    EXPECT_EQ(wav.samples, r.sound);
    return r;
}

TEST(SoundMixTest, ABotsMatchNeverReachesFullScaleInEitherMode) {
    for (const char* scene : {"siege", "zombies"}) {
        SCOPED_TRACE(scene);
        const Recorded r = RecordRun(scene, "play", 120.0);
        ASSERT_EQ(r.report.exitCode, 0) << r.report.error;
        if (r.rate == 0) GTEST_SKIP() << "this OpenAL cannot mix into memory";
        const SoundMeasure m = MeasureSound(r.sound, 2, r.rate);
        EXPECT_NEAR(m.seconds, 120.0, 0.01);
        EXPECT_EQ(m.samplesAtFullScale, 0);
        EXPECT_LE(m.peakDb, -1.0f + 1e-3f);
        EXPECT_GT(m.rmsDb, -30.0f) << "not a silent recording";
    }
}

TEST(SoundMixTest, ARunLongerThanAWaveFileHoldsIsRefusedBeforeItStarts) {
    HostOptions o;
    o.scene = "siege";
    o.seconds = 11300.0;  // past the 4 GiB a wave file's sizes can count at 48 kHz
    o.recordSoundPath = (ScratchDir() / "long.wav").string();
    std::string error;
    auto host = Host::Open(o, Scenes(), &error);
    if (host && host->recordingRate() == 0) GTEST_SKIP() << "this OpenAL cannot mix into memory";
    EXPECT_FALSE(host);
    EXPECT_NE(error.find("--record-sound: the run's sound would not fit in a wave file"),
              std::string::npos)
        << error;
    EXPECT_FALSE(std::filesystem::exists(o.recordSoundPath)) << "no file left behind";
}

TEST(SoundMixTest, TheMenusMusicSitsAboutTwentyDecibelsUnderFullScale) {
    const Recorded r = RecordRun("siege", "", 34.0);  // one loop of the calm piece
    if (r.rate == 0) GTEST_SKIP() << "this OpenAL cannot mix into memory";
    const SoundMeasure m = MeasureSound(r.sound, 2, r.rate);
    EXPECT_NEAR(m.rmsDb, -20.0f, 1.5f);
    EXPECT_LT(m.peakDb, -3.0f) << "music alone leaves the limiter alone";
}

}  // namespace
}  // namespace hk
