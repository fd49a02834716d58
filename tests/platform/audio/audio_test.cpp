// Sound sources on the silent backend: play state, volume and pitch, real-time clip ends, music
// layers, one-shots, and swapping in another backend.

#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace hk {
namespace {

// Drives audio sources through a headless scene and checks the results at two levels: what the
// source reports (playing, time, volume, pitch, pan) and what its backend holds for each voice. A
// test adds sources to the fixture's scene, runs frames of 0.1 s to set them up and move time on,
// then calls the source or the AudioSystem between frames. The scene's AudioSystem owns the
// backend, and tests replace it to listen in on what is sent. GoogleTest builds a new fixture for
// each test, so voices, group volumes and backends don't carry over.
class AudioTest : public ::testing::Test {
protected:
    AudioSource* Source(const char* name, AudioClipRef clip, bool loop = false,
                        NodeHandle parent = {}) {
        return scene.CreateNode(name, parent)->AddComponent<AudioSource>(std::move(clip), loop);
    }
    // With the default step, n frames are n / 10 seconds, which is how the tests below turn clip
    // lengths into frame counts.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) scene.Frame(dt);
    }
    // The cast is unchecked, so this holds only while the backend is a SilentAudioBackend or
    // derived from it.
    SilentAudioBackend& silent() {
        return static_cast<SilentAudioBackend&>(scene.Get<AudioSystem>().backend());
    }
    Scene scene;
};

// The length is samples / channels / rate: 4000 / 1 / 8000 = 0.5 s in mono, but 4000 / 2 / 8000 =
// 0.25 s in stereo, because the samples are interleaved. A rate of zero gives length 0 instead of
// a division by zero.
TEST(AudioClipData, LengthFollowsTheSamples) {
    AudioClipRef mono = MakeAudioClip("beep", 8000, 1, std::vector<float>(4000, 0.0f));
    EXPECT_FLOAT_EQ(mono->length, 0.5f);
    AudioClipRef stereo = MakeAudioClip("wide", 8000, 2, std::vector<float>(4000, 0.0f));
    EXPECT_FLOAT_EQ(stereo->length, 0.25f);
    AudioClipRef bad = MakeAudioClip("bad", 0, 1, std::vector<float>(10, 0.0f));
    EXPECT_EQ(bad->length, 0.0f);
    EXPECT_FLOAT_EQ(MakeSilentClip("pad", 2.5f)->length, 2.5f);
}

TEST_F(AudioTest, MusicLayersPlayTogetherAndFade) {
    NodeHandle controller = scene.CreateNode("Controller");
    AudioSource* calm = Source("CalmMusic", MakeSilentClip("calm", 30), true, controller);
    AudioSource* tense = Source("TenseMusic", MakeSilentClip("tense", 20), true, controller);
    AudioSource* frantic = Source("FranticMusic", MakeSilentClip("frantic", 20), true, controller);
    // Runs one frame so the new sources are set up before they are played.
    Frames(1);
    calm->Play();
    Frames(10);
    EXPECT_TRUE(calm->isPlaying());

    tense->Play();
    frantic->Play();
    tense->SetVolume(0.5f);
    frantic->SetVolume(0.0f);
    calm->Stop();
    Frames(5);
    EXPECT_FALSE(calm->isPlaying());
    // Stop rewinds as well as silencing: a second of calm had been played by then.
    EXPECT_EQ(calm->time(), 0.0f);
    EXPECT_TRUE(tense->isPlaying());
    EXPECT_TRUE(frantic->isPlaying());  // silent but running, in step with the tense layer
    EXPECT_FLOAT_EQ(tense->time(), frantic->time());
    EXPECT_NEAR(tense->time(), 0.5f, 1e-5f);

    // Cross-fade halfway, then stop both.
    tense->SetVolume(0.25f);
    frantic->SetVolume(0.25f);
    EXPECT_FLOAT_EQ(tense->volume(), 0.25f);
    // Looping layers wrap instead of ending.
    Frames(250);
    // 25 s on top of the first 0.5 s makes 25.5 s, and one wrap of the 20 s clip leaves 5.5 s. The
    // tolerance is wider than before because 250 additions of 0.1f build up rounding error.
    EXPECT_TRUE(tense->isPlaying());
    EXPECT_NEAR(tense->time(), 5.5f, 1e-3f);
    tense->Stop();
    frantic->Stop();
    EXPECT_FALSE(tense->isPlaying());
    EXPECT_FALSE(frantic->isPlaying());
}

// A 1 s clip lasts 1 / pitch seconds, so pitch 0.5 gives 2 s: still heard after 19 frames (1.9 s),
// over after 21 (2.1 s). The frame that lands right on the end is not checked, since rounding
// could put it on either side. The last case all but stops game time, and the clip must still end
// after 1 s of real time.
TEST_F(AudioTest, ClipEndsAfterItsLengthOverPitchInRealTime) {
    struct Case {
        float pitch, timeScale;
        int framesStillPlaying;  // 0.1 s frames after which it is still heard
    };
    const std::vector<Case> cases = {
        {1.0f, 1.0f, 9}, {0.5f, 1.0f, 19}, {2.0f, 1.0f, 4}, {1.0f, 0.0001f, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        // Each case has its own scene, so neither the time scale nor an earlier source reaches the
        // next one.
        Scene s;
        s.clock().timeScale = c.timeScale;
        AudioSource* a = s.CreateNode("Scream")->AddComponent<AudioSource>(MakeSilentClip("x", 1));
        s.Frame(0.1f);
        a->SetPitch(c.pitch);
        a->Play();
        for (int i = 0; i < c.framesStillPlaying; ++i) s.Frame(0.1f);
        EXPECT_TRUE(a->isPlaying());
        s.Frame(0.1f);
        s.Frame(0.1f);
        EXPECT_FALSE(a->isPlaying());
    }
}

TEST_F(AudioTest, VolumeAndPitchAreClamped) {
    AudioSource* a = Source("Hit", MakeSilentClip("hit", 1));
    // Volume is held to 0..1, and pitch below to 0..3. Only the first entry names std::pair: that
    // fixes the list's element type, and the bare braces after it convert to it.
    for (auto [in, out] : {std::pair{-1.0f, 0.0f}, {0.7f, 0.7f}, {4.0f, 1.0f}}) {
        a->SetVolume(in);
        EXPECT_FLOAT_EQ(a->volume(), out);
    }
    for (auto [in, out] : {std::pair{-2.0f, 0.0f}, {0.45f, 0.45f}, {9.0f, 3.0f}}) {
        a->SetPitch(in);
        EXPECT_FLOAT_EQ(a->pitch(), out);
    }
}

TEST_F(AudioTest, PlayRestartsAndNeedsAClip) {
    AudioSource* none = Source("Empty", nullptr);
    Frames(1);
    none->Play();
    EXPECT_FALSE(none->isPlaying());

    AudioSource* a = Source("Bow", MakeSilentClip("bow", 1));
    Frames(1);
    a->Play();
    Frames(5);
    EXPECT_NEAR(a->time(), 0.5f, 1e-5f);
    a->Play();  // from the start again
    // Exact, with no frame run since Play: the restart itself must reset the time.
    EXPECT_EQ(a->time(), 0.0f);
    EXPECT_TRUE(a->isPlaying());
    a->SetClip(MakeSilentClip("other", 1));  // a new clip stops the old one
    EXPECT_FALSE(a->isPlaying());
}

// Adding the component with play-on-awake set starts nothing yet; the first frame does. Four more
// frames then carry it past the clip's 0.3 s.
TEST_F(AudioTest, PlayOnAwakeStartsAtSetUp) {
    NodeHandle blood = scene.CreateNode("Blood");
    AudioSource* a = blood->AddComponent<AudioSource>(MakeSilentClip("splash", 0.3f), false, true);
    EXPECT_FALSE(a->isPlaying());
    Frames(1);
    EXPECT_TRUE(a->isPlaying());
    Frames(4);
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(AudioTest, InactiveOrDestroyedSourcesFallSilent) {
    AudioSource* scream = Source("Princess", MakeSilentClip("scream", 10), true);
    AudioSource* hit = Source("Spider", MakeSilentClip("hit", 10), true);
    Frames(1);
    scream->Play();
    hit->Play();
    EXPECT_EQ(silent().voiceCount(), 2);

    scream->node().SetActive(false);
    Frames(1);
    EXPECT_FALSE(scream->isPlaying());
    scream->Play();  // ignored while inactive
    EXPECT_FALSE(scream->isPlaying());

    scene.Destroy(hit->nodeHandle());
    Frames(1);
    // The voice left is the inactive source's: deactivating silences a source but keeps its voice,
    // while destroying it gives the voice back.
    EXPECT_EQ(silent().voiceCount(), 1);  // the destroyed source's voice is gone
}

TEST_F(AudioTest, OneShotsPlayBesideTheClipAndAreReleased) {
    AudioSource* a = Source("Bowman", MakeSilentClip("loop", 10), true);
    Frames(1);
    a->Play();
    a->PlayOneShot(MakeSilentClip("twang", 0.25f));
    EXPECT_EQ(scene.Get<AudioSystem>().oneShotCount(), 1);
    EXPECT_EQ(silent().voiceCount(), 2);
    // 0.3 s outlasts the 0.25 s one-shot, whose voice is then released without a call from the
    // test. The looping clip keeps its own.
    Frames(3);
    EXPECT_EQ(scene.Get<AudioSystem>().oneShotCount(), 0);
    EXPECT_EQ(silent().voiceCount(), 1);
    EXPECT_TRUE(a->isPlaying());
}

TEST_F(AudioTest, GroupsScaleTheirVoicesAndMuteSilencesAll) {
    AudioSource* music = Source("Music", MakeSilentClip("tune", 30), true);
    AudioSource* hit = Source("Hit", MakeSilentClip("hit", 5));
    music->SetBus(AudioBus::Music);
    Frames(1);
    music->SetVolume(0.5f);
    music->Play();
    hit->Play();
    hit->PlayOneShot(MakeSilentClip("twang", 5));  // a voice of its own, in the source's group
    AudioSystem& system = scene.Get<AudioSystem>();
    system.PlayOneShot(MakeSilentClip("tick", 5), 0.8f, 1.0f, 0.0f, AudioBus::Music);
    // Voice ids come in order: the two sources', then the one-shots'.
    const AudioBackend::VoiceId tune = 1, hitVoice = 2, twang = 3, tick = 4;
    struct Case {
        const char* name;
        float musicVolume, effectsVolume;
        bool muted;
        float tune, hit, twang, tick;
    };
    const Case cases[] = {
        {"full", 1.0f, 1.0f, false, 0.5f, 1.0f, 1.0f, 0.8f},
        {"music down", 0.25f, 1.0f, false, 0.125f, 1.0f, 1.0f, 0.2f},
        {"effects off", 0.25f, 0.0f, false, 0.125f, 0.0f, 0.0f, 0.2f},
        {"muted", 1.0f, 1.0f, true, 0.0f, 0.0f, 0.0f, 0.0f},
        {"out of range and NaN", 7.0f, NAN, false, 0.5f, 0.0f, 0.0f, 0.8f},
    };
    // The heard volume is the voice's own times its group's, or 0 when muted: with music at 0.25
    // the tune is 0.5 * 0.25 = 0.125 and the tick 0.8 * 0.25 = 0.2. The hit was given no group and
    // follows Effects, the default. A group volume of 7 counts as 1, and NaN as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system.SetBusVolume(AudioBus::Music, c.musicVolume);
        system.SetBusVolume(AudioBus::Effects, c.effectsVolume);
        system.SetMuted(c.muted);
        EXPECT_FLOAT_EQ(silent().VolumeOf(tune), c.tune);
        EXPECT_FLOAT_EQ(silent().VolumeOf(hitVoice), c.hit);
        EXPECT_FLOAT_EQ(silent().VolumeOf(twang), c.twang);
        EXPECT_FLOAT_EQ(silent().VolumeOf(tick), c.tick);
    }
    // The sources keep their own volumes (the rules' fades), and a change goes through the group.
    EXPECT_FLOAT_EQ(music->volume(), 0.5f);
    system.SetBusVolume(AudioBus::Music, 0.5f);
    music->SetVolume(1.0f);
    EXPECT_FLOAT_EQ(silent().VolumeOf(tune), 0.5f);
    // A source moved to another group plays at that group's volume.
    music->SetBus(AudioBus::Effects);
    // Effects still has the NaN of the last case, which counts as 0, so the tune goes silent at
    // once.
    EXPECT_FLOAT_EQ(silent().VolumeOf(tune), 0.0f);
    // A backend swapped in takes the voices at their heard volumes.
    system.SetBusVolume(AudioBus::Effects, 0.5f);
    auto fresh = std::make_unique<SilentAudioBackend>();
    // Taken before the move; it stays valid because moving the unique_ptr hands over ownership
    // without moving the object.
    SilentAudioBackend& next = *fresh;
    system.SetBackend(std::move(fresh));
    EXPECT_FLOAT_EQ(next.VolumeOf(1), 0.5f);  // the tune, first again
}

// Records what reaches it, to check that sources speak only through the backend.
/// Notes the pan each clip's voice has, by clip name.
class PanBackend : public SilentAudioBackend {
public:
    // Calls the base first so the voice really plays, then notes its clip. A voice that plays
    // another clip overwrites its entry.
    void Play(VoiceId voice, const AudioClipRef& clip, float offsetSeconds) override {
        SilentAudioBackend::Play(voice, clip, offsetSeconds);
        clipOf[voice] = clip->name;
    }
    // This overload hides the base's PanOf, hence the qualified call. If several voices played the
    // same clip, the lowest id answers. -99 lies far outside the pan range, so an unknown name
    // fails the comparison.
    float PanOf(const std::string& clip) const {
        for (const auto& [voice, name] : clipOf)
            if (name == clip) return SilentAudioBackend::PanOf(voice);
        return -99.0f;
    }
    std::map<VoiceId, std::string> clipOf;
};

TEST_F(AudioTest, SoundsPlacedOnScreenPanByWhereTheyAreAndFollowIt) {
    auto owned = std::make_unique<PanBackend>();
    PanBackend& backend = *owned;
    AudioSystem& system = scene.Get<AudioSystem>();
    system.SetBackend(std::move(owned));
    // A screen that pans by x alone: -10 is hard left, +10 hard right, past that clamped.
    system.screenPan = [](glm::vec3 p) { return p.x / 10.0f; };
    AudioSource* placed = Source("Hit", MakeSilentClip("hit", 5.0f));
    placed->placedOnScreen = true;
    placed->node().SetPosition({-5.0f, 0.0f, 0.0f});
    AudioSource* music = Source("Music", MakeSilentClip("music", 5.0f), true);
    music->node().SetPosition({8.0f, 0.0f, 0.0f});
    placed->Play();
    music->Play();
    Frames(1);
    EXPECT_FLOAT_EQ(backend.PanOf("hit"), -0.5f);
    EXPECT_FLOAT_EQ(backend.PanOf("music"), 0.0f) << "music belongs nowhere";

    // The function returns 30 / 10 = 3 here, so the limit of 1 is applied by the audio code, not
    // by the screen function.
    placed->node().SetPosition({30.0f, 0.0f, 0.0f});  // it moves while it plays
    Frames(1);
    EXPECT_FLOAT_EQ(placed->pan(), 1.0f);
    EXPECT_FLOAT_EQ(backend.PanOf("hit"), 1.0f);

    // A one-shot from a placed source starts where the source is.
    placed->node().SetPosition({2.0f, 0.0f, 0.0f});
    placed->PlayOneShot(MakeSilentClip("shot", 1.0f));
    // No frame has run since the move, so PlayOneShot must work out the pan (2 / 10) itself.
    EXPECT_FLOAT_EQ(backend.PanOf("shot"), 0.2f);

    // Without a screen to ask, everything is centred.
    system.screenPan = nullptr;
    placed->Play();
    EXPECT_FLOAT_EQ(placed->pan(), 0.0f);
}

// Logs calls in order before passing them on, so playing state still works as on the silent
// backend. Only play, volume and stop are logged; other settings pass without an entry. The log
// belongs to the caller.
class RecordingBackend : public SilentAudioBackend {
public:
    explicit RecordingBackend(std::vector<std::string>* log) : log_(log) {}
    void Play(VoiceId v, const AudioClipRef& clip, float offset) override {
        log_->push_back("play " + clip->name);
        SilentAudioBackend::Play(v, clip, offset);
    }
    void SetVolume(VoiceId v, float volume) override {
        // std::to_string writes six decimals, so four characters turn 0.500000 into 0.50.
        log_->push_back("volume " + std::to_string(volume).substr(0, 4));
        SilentAudioBackend::SetVolume(v, volume);
    }
    void Stop(VoiceId v) override {
        log_->push_back("stop");
        SilentAudioBackend::Stop(v);
    }

private:
    std::vector<std::string>* log_;
};

TEST_F(AudioTest, BackendIsPluggable) {
    std::vector<std::string> log;
    AudioSource* a = Source("Music", MakeSilentClip("calm", 5), true);
    Frames(1);
    a->Play();
    a->SetVolume(0.5f);
    // The play and volume calls above went to the old backend, so the log starts with what the
    // swap itself sends.
    scene.Get<AudioSystem>().SetBackend(std::make_unique<RecordingBackend>(&log));
    EXPECT_FALSE(a->isPlaying());                             // a new backend starts silent ...
    EXPECT_EQ(log, std::vector<std::string>{"volume 0.50"});  // ... with the source's settings
    a->Play();
    a->SetVolume(0.25f);
    a->Stop();
    EXPECT_EQ(log, (std::vector<std::string>{"volume 0.50", "play calm", "volume 0.25", "stop"}));
}

TEST_F(AudioTest, DescribeShowsPlayingVolumeAndPitch) {
    AudioSource* a = Source("Death", MakeSilentClip("death", 2));
    Frames(1);
    // 0.75 and 0.5 are exact in binary, so the float settings equal the double literals below; a
    // value such as 0.7 would not.
    a->SetVolume(0.75f);
    a->SetPitch(0.5f);
    a->Play();
    nlohmann::json out;
    Fields f(out);
    a->Describe(f);
    EXPECT_EQ(out["clip"], "death");
    EXPECT_EQ(out["playing"], true);
    EXPECT_EQ(out["volume"], 0.75);
    EXPECT_EQ(out["pitch"], 0.5);
}

}  // namespace
}  // namespace hk
