#pragma once
// Sound through OpenAL (OpenAL Soft on the desktop; the browser build offers the same API).
//
// Voices are virtual: an OpenAL source is taken from a small pool only while a voice plays, so a
// scene may hold far more sound sources than the device can mix. Each clip is uploaded once and
// its buffer shared. Plays are collected during a frame and started together by one
// alSourcePlayv call at its end, so layers started in the same frame stay sample-locked. A clip
// whose samples are still being made (a sound bank's late clip) is timed silently from its play
// until a flush finds them in; then it starts where that time has got to, together with the
// other layers of its recipe, so they stay in step with the game and with each other.
// Without a device the game keeps the silent backend and says so in one line.
//
// It can also mix into memory (OpenAL Soft's loopback device) instead of a sound card: the mix
// then goes through the limiter (limiter.h) and is pulled by whoever plays or records it, a
// speaker's callback or a recording of the run, so nothing that leaves the game ever clips. Voices
// are panned across the stereo field by their pan.

#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/limiter.h"

namespace hk {

class Scene;

struct OpenAlOptions {
    /// Device to open; empty opens the default one (which ALSOFT_DRIVERS, ALSOFT_CONF and the
    /// OpenAL Soft configuration choose, as usual).
    std::string deviceName;
    /// Most OpenAL sources mixed at once. When all are busy, a new play takes the source of the
    /// oldest sound that does not loop; that sound carries on silently.
    int maxSources = 64;
    /// Mix into memory rather than a sound card (see MixOutput).
    bool toMemory = false;
    int sampleRate = 48000;     // of a mix in memory: stereo, 32-bit float
    LimiterSettings limiter{};  // on a mix in memory
};

/// The mix of a backend that mixes into memory, limited. Pull it from any one thread at a time
/// (a sound card's callback, or the main thread for a recording); once its backend has gone it
/// gives silence.
class MixOutput {
public:
    ~MixOutput();
    MixOutput(const MixOutput&) = delete;
    MixOutput& operator=(const MixOutput&) = delete;

    int sampleRate() const { return sampleRate_; }
    /// Fills `frames` frames of interleaved stereo.
    void Pull(float* stereo, int frames);

private:
    friend class OpenAlBackend;
    MixOutput(void* device, int sampleRate, const LimiterSettings& settings);
    /// Destroys the context (if given) and closes the device, waiting for a pull under way.
    void Close(void* context);

    struct Lock;
    std::unique_ptr<Lock> lock_;
    void* device_;  // the loopback device, closed with the backend
    int sampleRate_;
    Limiter limiter_;
};

class OpenAlBackend : public AudioBackend {
public:
    /// Opens the device; nullptr, after one line on the error stream, when it cannot be opened.
    /// The libraries' own complaints are kept off the error stream unless ALSOFT_LOGLEVEL is set.
    static std::unique_ptr<OpenAlBackend> Open(const OpenAlOptions& options = {});
    ~OpenAlBackend() override;
    OpenAlBackend(const OpenAlBackend&) = delete;
    OpenAlBackend& operator=(const OpenAlBackend&) = delete;

    VoiceId CreateVoice() override;
    void DestroyVoice(VoiceId voice) override;
    /// Queues the start; it is heard from the next FlushPlays (a queued voice counts as playing).
    void Play(VoiceId voice, const AudioClipRef& clip, float offsetSeconds) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    /// Pitch 0 pauses the sound where it is; a positive pitch lets it go on.
    void SetPitch(VoiceId voice, float pitch) override;
    void SetLoop(VoiceId voice, bool loop) override;
    /// Places the voice's sound on the line between the speakers (mono sounds; stereo ones keep
    /// their own image).
    void SetPan(VoiceId voice, float pan) override;
    /// Read back from the source's state.
    bool IsPlaying(VoiceId voice) const override;
    /// Read back from the source's offset.
    float PlaybackTime(VoiceId voice) const override;
    /// Starts queued plays, returns finished voices' sources to the pool and notices a lost device.
    void Advance(float realSeconds) override;
    /// Pauses every sound playing on a source (a device of its own plays on in real time), and
    /// plays those on again.
    void Suspend() override;
    void Resume() override;

    /// Starts every play queued since the last flush with a single call.
    void FlushPlays();

    /// The open device's name.
    const std::string& deviceName() const;
    /// OpenAL sources created so far (busy or in the pool).
    int sourceCount() const;
    /// Sources playing or queued now.
    int busySourceCount() const;
    /// Clip buffers uploaded and still held.
    int bufferCount() const;
    /// True once the device went away (unplugged); from then on every voice is silent.
    bool deviceLost() const;
    /// The mix, when it goes to memory; nullptr for a sound card.
    std::shared_ptr<MixOutput> mix() const;

private:
    struct Impl;
    explicit OpenAlBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// Gives the scene real sound: OpenAL as its audio backend, with plays flushed at the end of each
/// frame. Without a device the silent backend stays (one line on the error stream). Returns
/// whether sound is on. Headless runs and tests simply do not call it.
bool InstallOpenAlAudio(Scene& scene, const OpenAlOptions& options = {});
/// True when this OpenAL can mix into memory (OpenAL Soft can; a browser's cannot).
bool OpenAlCanMixInMemory();
/// The same, mixing into memory; returns the mix to pull, or nullptr (and one line) when the
/// library cannot mix into memory.
std::shared_ptr<MixOutput> InstallMixedOpenAlAudio(Scene& scene, OpenAlOptions options = {});

}  // namespace hk
