// The OpenAL backend: the silent fallback without a device, and on OpenAL Soft's wave writer
// (a device that writes what it mixes to a file, in real time) the voice states read back from
// OpenAL, batched starts, the source pool, clip buffers and the sound that reaches the device.

#include "platform/audio/audio_openal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/sound_bank.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace hk {
namespace {

// ---- The test device ----

// Every device these tests open is the wave writer, so nothing plays aloud. OpenAL Soft reads its
// settings when it first opens a device, so they are in place before main.
struct WaveWriter {
    std::filesystem::path dir;
    std::filesystem::path file;

    WaveWriter() {
        // The process id in the name keeps test processes running side by side from writing over
        // each other's configuration and wave file.
        dir = std::filesystem::path(testing::TempDir()) /
              ("hexkeep-" + std::to_string(getpid()) + "-openal-wave");
        std::filesystem::create_directories(dir);
        file = dir / "device.wav";
        const auto conf = dir / "alsoft.conf";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before OpenAL Soft can read it. Mono int16 is the layout WrittenSamples
        // decodes; change both together.
        std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\n"
                            << "[wave]\nfile = " << file.string() << "\n";
        // setenv copies its strings, so the local path may go out of scope. The final 1 replaces a
        // value already in the environment, which would otherwise send the sound to another
        // device.
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    ~WaveWriter() {
        // The overload taking an error code reports a failed removal there instead of throwing,
        // which in a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};
const WaveWriter gWaveWriter;

/// The 16-bit samples the wave writer wrote, as -1..1 (empty if the file is not a wave file).
std::vector<float> WrittenSamples() {
    // A file that cannot be opened reads as no bytes, and the size check below turns that into an
    // empty result.
    std::ifstream in(gWaveWriter.file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Builds a little-endian number from its highest byte down: 24 01 00 00 (hex) gives 0x124, or
    // 292. The cast to uint8_t stops bytes of 0x80 and above from being sign-extended. The caller
    // makes sure four bytes are there.
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        return v;
    };
    std::vector<float> samples;
    if (bytes.size() < 12 || std::string(bytes.data(), 4) != "RIFF") return samples;
    // Chunks follow the 12-byte RIFF header. The condition asks for a whole 8-byte chunk header,
    // so the id and size below are read within the file.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.data() + at, 4);
        const size_t size = u32(at + 4);
        if (id == "data") {
            // The end is cut to the bytes really present, so a size field larger than the file
            // cannot lead the loop past the buffer.
            const size_t end = std::min(bytes.size(), at + 8 + size);
            for (size_t i = at + 8; i + 1 < end; i += 2) {
                // Low byte first; the cast to int16_t brings the sign back. Bytes 00 80 (hex) make
                // 0x8000, which becomes -32768 and then -1.0.
                const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                                    static_cast<uint8_t>(bytes[i + 1]) << 8);
                samples.push_back(static_cast<float>(v) / 32768.0f);
            }
            break;
        }
        // RIFF pads chunks to an even length without counting the pad byte: a chunk of size 5
        // moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return samples;
}

// ---- Helpers ----

AudioClipRef Tone(float seconds, float amp = 0.8f, int channels = 1) {
    const int rate = 44100;
    // The product is cut to whole frames: half a second gives 22050. Samples are interleaved
    // below, with the same value in all channels of a frame, so two channels double the vector but
    // not the duration.
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> s;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(amp * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / rate));
    return MakeAudioClip("tone", rate, channels, std::move(s));
}

/// Polls until `done` holds; false after `seconds` of waiting (a hang guard, not a measurement).
bool WaitUntil(const std::function<bool()>& done, float seconds = 5.0f) {
    // A steady clock keeps the limit right even if the system time is changed during the wait.
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    // The condition is tested before the time, so one that already holds returns true without
    // sleeping.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

/// Several playback times at one instant: read between two mixer updates (the first, read
/// again at the end, has not moved).
std::vector<float> TimesTogether(const std::vector<std::function<float()>>& clocks) {
    std::vector<float> times;
    // The mixer moves playback times in steps, so equal first and last readings of the first clock
    // mean no step fell between them. That clock must belong to a sound that is running: a held or
    // ended one reads the same each time and proves nothing. The list must not be empty.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        times.clear();
        for (const auto& clock : clocks) times.push_back(clock());
        if (clocks.front()() == times.front()) return times;
    }
    // Marks the test as failed but carries on, since a function that returns a value cannot use
    // the fatal form; the caller gets the last readings.
    ADD_FAILURE() << "the mixer never held still between two reads";
    return times;
}

std::vector<std::function<float()>> Clocks(const AudioBackend& backend,
                                           const std::vector<AudioBackend::VoiceId>& voices) {
    std::vector<std::function<float()>> clocks;
    for (AudioBackend::VoiceId v : voices)
        clocks.push_back([&backend, v] { return backend.PlaybackTime(v); });
    return clocks;
}

// ---- Without a device ----

TEST(OpenAlFallback, UnopenableDeviceKeepsTheSilentBackendWithOneLine) {
    Scene scene;
    // Capture starts before the install because the message is written during that call.
    testing::internal::CaptureStderr();
    const bool soundOn = InstallOpenAlAudio(scene, {.deviceName = "hexkeep-no-such-device"});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(soundOn);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err,
              "hexkeep: no sound device 'hexkeep-no-such-device'; the game plays on silently\n");
    // The cast succeeds if the scene's backend is the silent one, which shows that the failed
    // install left it in place.
    EXPECT_NE(dynamic_cast<SilentAudioBackend*>(&scene.Get<AudioSystem>().backend()), nullptr);

    // The game plays on: sources keep their state on the silent backend.
    NodeHandle node = scene.CreateNode("Speaker");
    AudioSource* source = node->AddComponent<AudioSource>(Tone(0.1f));
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    // Ten frames of 1/60 s make about 0.17 s, past the end of the 0.1 s clip. Nothing sleeps here:
    // the silent backend's time comes from the frames.
    for (int i = 0; i < 10; ++i) scene.Frame(1.0f / 60.0f);
    EXPECT_FALSE(source->isPlaying());
}

TEST(OpenAlFallback, OpenGivesNothingForAnUnopenableDevice) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(OpenAlBackend::Open({.deviceName = "hexkeep-no-such-device"}), nullptr);
    // Comparing the whole captured text also catches a second message from elsewhere in the open.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "hexkeep: no sound device 'hexkeep-no-such-device'; the game plays on silently\n");
}

// ---- On the wave writer ----

class OpenAlWave : public testing::Test {
protected:
    // Must run before al() is used. Calling it again opens the new backend first and then destroys
    // the old one in the assignment, so voice ids from before no longer apply.
    void Open(OpenAlOptions options = {}) {
        backend_ = OpenAlBackend::Open(options);
        ASSERT_NE(backend_, nullptr) << "OpenAL Soft's wave writer did not open";
    }
    OpenAlBackend& al() { return *backend_; }

    std::unique_ptr<OpenAlBackend> backend_;
};

TEST_F(OpenAlWave, OpensTheConfiguredDevice) {
    Open();
    EXPECT_EQ(al().deviceName(), "Wave File Writer");
    EXPECT_FALSE(al().deviceLost());
}

TEST_F(OpenAlWave, PlayIsQueuedUntilTheFlush) {
    Open();
    const auto v = al().CreateVoice();
    // From here until the flush the voice counts as playing and reports its start offset, 0.25.
    al().Play(v, Tone(1.0f), 0.25f);
    EXPECT_TRUE(al().IsPlaying(v));
    EXPECT_FLOAT_EQ(al().PlaybackTime(v), 0.25f);
    // Long enough for a play that had started to move about 0.06 s, so an unchanged time shows it
    // is still waiting.
    Sleep(60);
    EXPECT_FLOAT_EQ(al().PlaybackTime(v), 0.25f) << "started before the flush";
    al().FlushPlays();
    EXPECT_TRUE(WaitUntil([&] { return al().PlaybackTime(v) > 0.3f; }));
    EXPECT_TRUE(al().IsPlaying(v));
}

TEST_F(OpenAlWave, ClipEndsAndItsSourceReturnsToThePool) {
    Open();
    const auto v = al().CreateVoice();
    al().Play(v, Tone(0.05f), 0.0f);
    al().FlushPlays();
    EXPECT_EQ(al().busySourceCount(), 1);
    // Nothing calls Advance during this wait: the end is noticed from the device's own progress in
    // real time.
    EXPECT_TRUE(WaitUntil([&] { return !al().IsPlaying(v); }));
    EXPECT_EQ(al().PlaybackTime(v), 0.0f);
    // The pool is counted after Advance. One source existing and none busy means it was kept for
    // the next play rather than deleted.
    al().Advance(0.1f);
    EXPECT_EQ(al().busySourceCount(), 0);
    EXPECT_EQ(al().sourceCount(), 1);
    EXPECT_FALSE(al().IsPlaying(v));
}

TEST_F(OpenAlWave, LoopPlaysOnUntilStopped) {
    Open();
    const auto v = al().CreateVoice();
    al().SetLoop(v, true);
    al().Play(v, Tone(0.05f), 0.0f);
    al().FlushPlays();
    ASSERT_TRUE(WaitUntil([&] { return al().PlaybackTime(v) > 0.0f; }));
    Sleep(200);  // four times round
    al().Advance(0.2f);
    EXPECT_TRUE(al().IsPlaying(v));
    // At least 0.2 s have gone by, so a time below the clip's 0.05 s shows that the position wraps
    // with the loop rather than adding up.
    EXPECT_LT(al().PlaybackTime(v), 0.05f);
    al().Stop(v);
    EXPECT_FALSE(al().IsPlaying(v));
    EXPECT_EQ(al().PlaybackTime(v), 0.0f);
    // Unlike the clip that ran out in the test above, a stopped voice gives its source back
    // without an Advance.
    EXPECT_EQ(al().busySourceCount(), 0);
}

TEST_F(OpenAlWave, PitchZeroHoldsTheSoundWhereItIs) {
    Open();
    const auto v = al().CreateVoice();
    al().Play(v, Tone(2.0f), 0.0f);
    al().FlushPlays();
    ASSERT_TRUE(WaitUntil([&] { return al().PlaybackTime(v) > 0.05f; }));
    al().SetPitch(v, 0.0f);
    // Read after the pitch is set to 0, so the exact comparison below is not upset by progress
    // made before the hold.
    const float held = al().PlaybackTime(v);
    Sleep(100);
    EXPECT_EQ(al().PlaybackTime(v), held);
    EXPECT_TRUE(al().IsPlaying(v));
    al().SetPitch(v, 1.5f);
    EXPECT_TRUE(WaitUntil([&] { return al().PlaybackTime(v) > held + 0.05f; }));

    // A play queued at pitch 0 waits, counted as playing, until the pitch rises.
    const auto w = al().CreateVoice();
    al().SetPitch(w, 0.0f);
    al().Play(w, Tone(2.0f), 0.5f);
    al().FlushPlays();
    Sleep(60);
    EXPECT_TRUE(al().IsPlaying(w));
    EXPECT_FLOAT_EQ(al().PlaybackTime(w), 0.5f);
    al().SetPitch(w, 1.0f);
    // The earlier flush left this play waiting at 0.5, so another flush follows the rise in pitch.
    al().FlushPlays();
    EXPECT_TRUE(WaitUntil([&] { return al().PlaybackTime(w) > 0.55f; }));
}

TEST_F(OpenAlWave, PlaysOfOneFlushStartInStep) {
    Open();
    const AudioClipRef music = Tone(3.0f);
    std::vector<AudioBackend::VoiceId> layers;
    for (int i = 0; i < 3; ++i) {
        layers.push_back(al().CreateVoice());
        // Two of the three layers are silent, yet they have to keep time like the audible one, or
        // fading one in later would be out of step.
        al().SetVolume(layers.back(), i == 0 ? 0.5f : 0.0f);  // as the match layers start
        al().Play(layers.back(), music, 0.0f);
    }
    al().FlushPlays();
    // Lets the layers get past 0.1 s before the late voice starts, which is what makes its lag
    // measurable.
    ASSERT_TRUE(WaitUntil([&] { return al().PlaybackTime(layers.front()) > 0.1f; }));
    const auto late = al().CreateVoice();
    al().Play(late, music, 0.0f);
    al().FlushPlays();
    ASSERT_TRUE(WaitUntil([&] { return al().PlaybackTime(late) > 0.05f; }));
    for (int check = 0; check < 3; ++check) {
        const std::vector<float> t =
            TimesTogether(Clocks(al(), {layers[0], layers[1], layers[2], late}));
        // Exact equality is meant: the same clip, started by the same flush and read between two
        // mixer updates, has to give identical times.
        EXPECT_EQ(t[1], t[0]);
        EXPECT_EQ(t[2], t[0]);
        // The late voice started from 0 with the layers already past 0.1, so the real lag is about
        // 0.1 s or more; 0.05 leaves room.
        EXPECT_LT(t[3], t[0] - 0.05f) << "the later play should lag";
        // Spaces the three checks out so that they sample different moments, and a slow drift
        // would show.
        Sleep(40);
    }
}

/// Opens a gate when it goes, so that a failed check never leaves a worker waiting on it.
struct OpenOnExit {
    std::atomic<bool>& gate;
    ~OpenOnExit() { gate = true; }
};

/// A late recipe of two 3-second tone layers whose synthesis waits for `open`.
SoundRecipe GatedLayers(const std::atomic<bool>& open, std::atomic<int>& runs) {
    // The recipe keeps references to both atomics, so they must outlive the bank that may run it.
    // Three seconds at 44100 Hz are 132300 frames, also given in the last field so that the length
    // is stated before any synthesis.
    const std::size_t frames = 3 * 44100;
    return {{"low", "high"},
            44100,
            [&open, &runs, frames] {
                // Counted before the wait on the gate, so a test can tell that a thread is inside
                // the recipe while it is still blocked.
                ++runs;
                while (!open) Sleep(1);
                std::vector<std::vector<float>> layers(2);
                for (std::size_t i = 0; i < frames; ++i) {
                    const float t = static_cast<float>(i) / 44100.0f;
                    // The layers follow the order of the names: 220 Hz is "low" and 330 Hz is
                    // "high".
                    layers[0].push_back(0.4f * std::sin(2.0f * 3.14159265f * 220.0f * t));
                    layers[1].push_back(0.4f * std::sin(2.0f * 3.14159265f * 330.0f * t));
                }
                return layers;
            },
            1,
            {frames, frames}};
}

TEST_F(OpenAlWave, LayersStillBeingMadeAreTimedSilentlyThenStartTogetherWhereTheyHaveGot) {
    Open();
    std::atomic<bool> open = false;
    std::atomic<int> runs = 0;
    SoundBank bank;
    // Declared after the bank and so destroyed before it: on an early exit the gate opens while
    // the bank still exists, and its worker is not left waiting when the bank goes.
    const OpenOnExit guard{open};
    bank.Add(GatedLayers(open, runs));
    bank.MakeInBackground();
    // Without this wait the plays below could come before the worker has begun, and the test would
    // no longer cover clips that are in the making.
    ASSERT_TRUE(WaitUntil([&] { return runs == 1; })) << "the worker has taken the recipe";
    const AudioClipRef low = bank.Find("low"), high = bank.Find("high");
    std::vector<AudioBackend::VoiceId> layers = {al().CreateVoice(), al().CreateVoice()};
    al().SetLoop(layers[0], true);
    al().Play(layers[0], low, 0.0f);
    al().Play(layers[1], high, 0.0f);
    // With no samples to put on a source, the voices move by this call alone, which is why the
    // time can be checked as 0.5 however long the test has really taken.
    al().Advance(0.5f);  // half a second of the game while the worker is busy
    EXPECT_TRUE(al().IsPlaying(layers[0]));
    EXPECT_FLOAT_EQ(al().PlaybackTime(layers[1]), 0.5f) << "timed as if it played";
    EXPECT_EQ(al().busySourceCount(), 0) << "nothing on a source yet";

    open = true;
    // Waiting for one layer is enough, because a single run of the recipe produces both.
    ASSERT_TRUE(WaitUntil([&] { return low->ready(); }));
    al().FlushPlays();
    EXPECT_EQ(al().busySourceCount(), 2);
    // The voices join at 0.5, so 0.55 means 0.05 s of real playing.
    ASSERT_TRUE(WaitUntil([&] { return al().PlaybackTime(layers[0]) > 0.55f; }));
    for (int check = 0; check < 3; ++check) {
        const std::vector<float> t = TimesTogether(Clocks(al(), layers));
        EXPECT_EQ(t[1], t[0]) << "the layers play in step";
        EXPECT_GT(t[0], 0.5f) << "from where their time had got to";
        Sleep(30);
    }
    // Still one run: the flush used the worker's samples and did not make them a second time.
    EXPECT_EQ(runs, 1);
}

TEST_F(OpenAlWave, AClipNobodyIsMakingIsMadeAtTheFlushAndAnEndedOneNeverStarts) {
    Open();
    // The gate has to be open from the start: this bank has no worker, so the synthesis runs on
    // the test's own thread inside FlushPlays, and a closed gate would block it for good.
    std::atomic<bool> open = true;
    std::atomic<int> runs = 0;
    SoundBank bank;  // no worker
    bank.Add(GatedLayers(open, runs));
    const auto voice = al().CreateVoice();
    al().Play(voice, bank.Find("low"), 0.0f);
    // Play only queues the clip; the costly synthesis is left to the flush.
    EXPECT_EQ(runs, 0);
    al().FlushPlays();
    EXPECT_EQ(runs, 1) << "made here, since no one else would";
    ASSERT_TRUE(WaitUntil([&] { return al().PlaybackTime(voice) > 0.05f; }));

    // One that finished its time before its samples came in is not heard late.
    std::atomic<bool> shut = false;
    SoundBank other;
    const OpenOnExit guard{shut};
    // This recipe shares the counter with the first one, so its start shows as a count of 2.
    other.Add(GatedLayers(shut, runs));
    other.MakeInBackground();
    ASSERT_TRUE(WaitUntil([&] { return runs == 2; })) << "the worker has taken the recipe";
    const auto late = al().CreateVoice();
    al().Play(late, other.Find("high"), 0.0f);
    // Half a second more than the clip's 3 s, so the voice ends while its samples are still held
    // back.
    al().Advance(3.5f);
    EXPECT_FALSE(al().IsPlaying(late));
    // Setting the flag to true opens the gate, despite its name.
    shut = true;
    ASSERT_TRUE(WaitUntil([&] { return other.Find("high")->ready(); }));
    // The first voice may still be sounding on a source, so the count is compared with this
    // reading and not with 0.
    const int busy = al().busySourceCount();
    al().FlushPlays();
    EXPECT_EQ(al().busySourceCount(), busy);
    EXPECT_FALSE(al().IsPlaying(late));
}

TEST_F(OpenAlWave, BusySourcesGiveWayOldestFirstButNeverALoop) {
    Open({.deviceName = {}, .maxSources = 2});
    // Two seconds is long enough that a and b are still sounding when c asks for a source.
    const AudioClipRef clip = Tone(2.0f);
    const auto a = al().CreateVoice();
    const auto b = al().CreateVoice();
    const auto c = al().CreateVoice();
    al().Play(a, clip, 0.0f);
    al().Play(b, clip, 0.0f);
    al().FlushPlays();
    al().Play(c, clip, 0.0f);  // takes a's source
    al().FlushPlays();
    EXPECT_EQ(al().sourceCount(), 2);
    EXPECT_EQ(al().busySourceCount(), 2);
    // Losing its source does not end a voice: a is still reported as playing, though nothing of it
    // is heard.
    for (auto v : {a, b, c}) EXPECT_TRUE(al().IsPlaying(v)) << "voice " << v;
    // Sounds on sources move with real time; the displaced one only with Advance.
    ASSERT_TRUE(
        WaitUntil([&] { return al().PlaybackTime(c) > 0.05f && al().PlaybackTime(b) > 0.05f; }));
    // Advance has not been called yet, so the displaced voice has stood still while b and c moved
    // with the device.
    EXPECT_EQ(al().PlaybackTime(a), 0.0f);
    al().Advance(0.5f);
    EXPECT_FLOAT_EQ(al().PlaybackTime(a), 0.5f);

    // A loop keeps its source; the newcomer plays on in silence.
    Open({.deviceName = {}, .maxSources = 1});
    const auto loop = al().CreateVoice();
    al().SetLoop(loop, true);
    al().Play(loop, clip, 0.0f);
    al().FlushPlays();
    const auto shot = al().CreateVoice();
    al().Play(shot, clip, 0.0f);
    al().FlushPlays();
    EXPECT_TRUE(al().IsPlaying(shot));
    ASSERT_TRUE(WaitUntil([&] { return al().PlaybackTime(loop) > 0.05f; }));
    // The loop held on to the only source, so the shot has no device time to follow and waits at 0
    // for an Advance.
    EXPECT_EQ(al().PlaybackTime(shot), 0.0f);
}

TEST_F(OpenAlWave, EachClipIsUploadedOnce) {
    Open();
    AudioClipRef first = Tone(0.5f);
    const AudioClipRef second = Tone(0.5f);
    std::vector<AudioBackend::VoiceId> voices;
    for (int i = 0; i < 4; ++i) {
        voices.push_back(al().CreateVoice());
        al().Play(voices.back(), first, 0.0f);
    }
    // Counted without a flush: the upload happens in Play, and four voices playing one clip share
    // its buffer.
    EXPECT_EQ(al().bufferCount(), 1);
    const auto other = al().CreateVoice();
    al().Play(other, second, 0.0f);
    EXPECT_EQ(al().bufferCount(), 2);
    // Once nobody holds the first clip, its buffer goes with the next upload.
    for (auto v : voices) al().DestroyVoice(v);
    // The voices held the clip too, so they are destroyed first; this drops the last reference.
    first.reset();
    al().Play(other, Tone(0.5f), 0.0f);
    // Two buffers, less the first clip's, plus the new one, make 2 again. The second clip's buffer
    // stays because the local variable still holds that clip, even though its voice has moved on.
    EXPECT_EQ(al().bufferCount(), 2);
}

TEST_F(OpenAlWave, ClipsOfEveryShapePlay) {
    struct Case {
        const char* what;
        AudioClipRef clip;
        int buffers;     // uploaded to OpenAL
        int errorLines;  // said on the error stream
    };
    // The three-channel clip is the one expected to write a line, about being mixed down. The
    // silent placeholder has nothing to upload, so it gets no buffer.
    const Case cases[] = {
        {"mono", Tone(0.2f), 1, 0},
        {"stereo", Tone(0.2f, 0.8f, 2), 1, 0},
        {"three channels, mixed down", Tone(0.2f, 0.8f, 3), 1, 1},
        {"silent placeholder", MakeSilentClip("rest", 0.2f), 0, 0},
    };
    for (const Case& c : cases) {
        // A new backend for each case starts the buffer count at 0 again.
        Open();
        const auto v = al().CreateVoice();
        // The capture is placed around Play because the upload, and with it any message, happens
        // there.
        testing::internal::CaptureStderr();
        al().Play(v, c.clip, 0.0f);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), c.errorLines) << c.what << ": " << err;
        EXPECT_EQ(al().bufferCount(), c.buffers) << c.what;
        EXPECT_TRUE(al().IsPlaying(v)) << c.what;
        al().FlushPlays();
        // Both clocks have to run: clips on a source end in real time, while the silent one moves
        // by Advance alone. The limit of 500 rounds of 10 ms gives a 0.2 s clip about 5 s to end.
        for (int i = 0; i < 500 && al().IsPlaying(v); ++i) {
            Sleep(10);
            al().Advance(0.01f);
        }
        EXPECT_FALSE(al().IsPlaying(v)) << c.what << " never ended";
    }
}

TEST_F(OpenAlWave, SoundReachesTheDeviceAtItsVolume) {
    struct Case {
        float volume;
        float lowestPeak;
        float highestPeak;
    };
    // The tone's amplitude is 0.8, so the peak should be near 0.8 at full volume and near 0.2 at a
    // quarter. The ranges are wide enough for resampling and mixing, but the 0.25 case cannot pass
    // at full volume. At 0 the limit of 0.001 allows about 32 steps of a 16-bit sample.
    const Case cases[] = {{1.0f, 0.4f, 1.0f}, {0.25f, 0.1f, 0.3f}, {0.0f, 0.0f, 0.001f}};
    for (const Case& c : cases) {
        Open();
        const auto v = al().CreateVoice();
        al().SetVolume(v, c.volume);
        al().Play(v, Tone(0.2f), 0.0f);
        al().FlushPlays();
        ASSERT_TRUE(WaitUntil([&] { return !al().IsPlaying(v); }));
        backend_.reset();  // closing the device finishes the file
        const std::vector<float> written = WrittenSamples();
        // Without this check an empty file would give a peak of 0 and pass the case at volume 0.
        ASSERT_FALSE(written.empty());
        float peak = 0.0f;
        for (float s : written) peak = std::max(peak, std::fabs(s));
        EXPECT_GE(peak, c.lowestPeak) << "volume " << c.volume;
        EXPECT_LE(peak, c.highestPeak) << "volume " << c.volume;
    }
}

// ---- Through the scene ----

// Plays its node's sound sources in its first per-frame call.
class PlayAll : public Component {
public:
    HK_COMPONENT(PlayAll)
    void Update() override {
        // Update runs once a frame; the flag keeps later frames from starting the sounds again.
        if (played_) return;
        played_ = true;
        for (AudioSource* s : node().GetComponents<AudioSource>()) s->Play();
    }

private:
    bool played_ = false;
};

TEST(OpenAlScene, SourcesPlayedInAFrameStartTogetherAtItsEnd) {
    Scene scene;
    ASSERT_TRUE(InstallOpenAlAudio(scene));
    NodeHandle music = scene.CreateNode("Music");
    const AudioClipRef clip = Tone(3.0f);
    AudioSource* tense = music->AddComponent<AudioSource>(clip, true);
    AudioSource* frantic = music->AddComponent<AudioSource>(clip, true);
    frantic->SetVolume(0.0f);
    music->AddComponent<PlayAll>();
    // The plays are issued inside this frame, by PlayAll, and the test flushes nothing itself: the
    // frame has to do that after the updates.
    scene.Frame(1.0f / 60.0f);
    ASSERT_TRUE(tense->isPlaying());
    // No further frame: the sound is already running on the device.
    ASSERT_TRUE(WaitUntil([&] { return tense->time() > 0.05f; }));
    for (int check = 0; check < 3; ++check) {
        const std::vector<float> t =
            TimesTogether({[&] { return tense->time(); }, [&] { return frantic->time(); }});
        // The two sources were played one after the other in Update, so equal times show that they
        // were held back and started as one batch.
        EXPECT_EQ(t[0], t[1]);
        Sleep(30);
    }
}

TEST(OpenAlScene, OneShotsAreReleasedWhenDone) {
    Scene scene;
    ASSERT_TRUE(InstallOpenAlAudio(scene));
    NodeHandle node = scene.CreateNode("Bowman");
    AudioSource* bow = node->AddComponent<AudioSource>(Tone(0.05f));
    // The source's own clip is not played, so the count of 1 below comes from this one-shot alone.
    bow->PlayOneShot(Tone(0.05f));
    AudioSystem& audio = scene.Get<AudioSystem>();
    EXPECT_EQ(audio.oneShotCount(), 1);
    // Confirms that the scene really runs on OpenAL and gives access to the source count, which
    // the test reads at the end.
    auto* al = dynamic_cast<OpenAlBackend*>(&audio.backend());
    ASSERT_NE(al, nullptr);
    // The sleep lets the device play the clip and the frame lets the audio system notice that it
    // has ended. The limit of 300 rounds of 5 ms allows at least 1.5 s for a 0.05 s sound.
    for (int i = 0; i < 300 && audio.oneShotCount() > 0; ++i) {
        Sleep(5);
        scene.Frame(0.005f);
    }
    EXPECT_EQ(audio.oneShotCount(), 0);
    // The one-shot's source must be free as well; a forgotten voice that still held one would
    // slowly drain the pool.
    EXPECT_EQ(al->busySourceCount(), 0);
}

}  // namespace
}  // namespace hk
