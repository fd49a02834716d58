#pragma once
// Subsystem audio: clips, sound sources, the OpenAL backend, the sound bank, and the DSP and
// instrument blocks sounds are synthesised from. It may use core only.
//
// Sound: clips (data given by templates), sound sources on nodes, and a pluggable backend that
// turns voices into sound. The default backend is silent but keeps every voice's state, so the
// game's rules about what plays can be tested without a speaker. It needs only a clip's length,
// so clips whose samples are made later (the sound bank's) play there without being made.
//
// Sounds play in real time: a clock stopped behind the menu (time scale 0.0001) does not slow the
// music. A voice playing a clip that does not loop stops once it has played length / pitch real
// seconds; a looping one plays until stopped. The backend advances in the audio system's
// BeginFrame by the frame's real (unscaled) seconds, so a clip started in a frame first advances
// in the next one. A source whose node becomes inactive or is destroyed stops. A kept scene's
// sounds hold where they are until it comes back.
//
// Groups: every sound belongs to a group of the mix, effects or music, and each group has a
// volume, with one switch that mutes them all (the player's settings). A voice is heard at its
// source's volume times its group's, or not at all while muted; the backend gets that product, so
// every backend (a speaker's, a mix in memory, a browser's) plays the groups alike. The sources'
// own volumes, which the game's rules set, stay as they are.
//
// Stereo: a voice has a pan from -1 (left) to 1 (right). A source placed on screen takes its pan
// from where its node shows on the screen, as the scene's screenPan says (the host hands one in
// that asks the main camera), when it starts and every frame while it plays; music and other
// sounds that belong nowhere stay centred.

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene.h"

namespace hk {

class Fields;

/// The samples of a clip made later (a sound bank's): made the first time they are asked for, on
/// the asking thread, unless another thread is already making them. Thread-safe.
class LateSamples {
public:
    enum class Stage { Waiting, Making, Made };
    virtual ~LateSamples() = default;
    virtual Stage stage() const = 0;
    /// The samples: made here when nobody has started them, waited for while another makes them.
    virtual const std::vector<float>& Get() = 0;
    /// Clips made together (layers of one recipe) share this key.
    virtual const void* batch() const = 0;
};

/// A sound: mono or interleaved samples in -1..1, or empty samples with a length (a silent
/// placeholder the speaker backend plays as silence). A clip made later knows its name, length
/// and format at once; its samples come through Samples().
struct AudioClip {
    std::string name;
    float length = 0.0f;  // seconds
    int sampleRate = 44100;
    int channels = 1;
    std::vector<float> samples;          // a clip made at once; empty for one made later
    std::shared_ptr<LateSamples> later;  // set for a clip made later

    /// True once the samples are in (always for a clip made at once).
    bool ready() const { return !later || later->stage() == LateSamples::Stage::Made; }
    /// The samples, made now (or waited for) if they are not in yet.
    const std::vector<float>& Samples() const { return later ? later->Get() : samples; }
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

/// A clip from samples; its length follows from their count.
AudioClipRef MakeAudioClip(std::string name, int sampleRate, int channels,
                           std::vector<float> samples);
/// A clip of that length without samples (silent).
AudioClipRef MakeSilentClip(std::string name, float lengthSeconds);

/// A group of the mix with a volume of its own.
enum class AudioBus : uint8_t { Effects, Music };
inline constexpr int kAudioBusCount = 2;

/// What turns voices into sound. Voice ids are the backend's; 0 is never a voice.
class AudioBackend {
public:
    using VoiceId = uint32_t;
    virtual ~AudioBackend() = default;
    virtual VoiceId CreateVoice() = 0;
    virtual void DestroyVoice(VoiceId voice) = 0;
    /// Starts the clip from `offsetSeconds` (restarts when already playing).
    virtual void Play(VoiceId voice, const AudioClipRef& clip, float offsetSeconds) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;  // 0..1
    virtual void SetPitch(VoiceId voice, float pitch) = 0;    // playback rate
    virtual void SetLoop(VoiceId voice, bool loop) = 0;
    /// -1 left .. 1 right; a backend that cannot pan plays every voice centred.
    virtual void SetPan(VoiceId voice, float pan) {
        (void)voice;
        (void)pan;
    }
    virtual bool IsPlaying(VoiceId voice) const = 0;
    /// Seconds into the clip (0 when stopped).
    virtual float PlaybackTime(VoiceId voice) const = 0;
    /// Lets `realSeconds` of real time pass.
    virtual void Advance(float realSeconds) = 0;
    /// Holds every sound where it is while the scene is kept (Scene::Suspend), and lets them go
    /// on from there. A backend whose time only moves by Advance holds still by itself.
    virtual void Suspend() {}
    virtual void Resume() {}
};

/// Keeps every voice's state and plays nothing.
class SilentAudioBackend : public AudioBackend {
public:
    VoiceId CreateVoice() override;
    void DestroyVoice(VoiceId voice) override;
    void Play(VoiceId voice, const AudioClipRef& clip, float offsetSeconds) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetPitch(VoiceId voice, float pitch) override;
    void SetLoop(VoiceId voice, bool loop) override;
    void SetPan(VoiceId voice, float pan) override;
    bool IsPlaying(VoiceId voice) const override;
    float PlaybackTime(VoiceId voice) const override;
    void Advance(float realSeconds) override;
    int voiceCount() const;
    /// The voice's pan (0 for an unknown voice).
    float PanOf(VoiceId voice) const;
    /// The volume the voice plays at (0 for an unknown voice).
    float VolumeOf(VoiceId voice) const;

private:
    struct Voice {
        VoiceId id = 0;
        AudioClipRef clip;
        bool playing = false;
        bool loop = false;
        float volume = 1.0f;
        float pitch = 1.0f;
        float pan = 0.0f;
        float time = 0.0f;
    };
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;
    std::vector<Voice> voices_;
    VoiceId next_ = 1;
};

/// A sound source on a node.
class AudioSource : public Component {
public:
    HK_COMPONENT(AudioSource)
    AudioSource() = default;
    explicit AudioSource(AudioClipRef clip, bool loop = false, bool playOnAwake = false);

    bool playOnAwake = false;     // play at set-up
    bool placedOnScreen = false;  // panned by where its node shows on the screen

    AudioBus bus() const { return bus_; }
    /// Puts the source, and the one-shots it plays from now on, in a group of the mix.
    void SetBus(AudioBus bus);

    const AudioClipRef& clip() const { return clip_; }
    /// Changes the clip; a playing source stops.
    void SetClip(AudioClipRef clip);
    float volume() const { return volume_; }
    /// Clamped to 0..1.
    void SetVolume(float volume);
    float pitch() const { return pitch_; }
    /// Clamped to 0..3 (0 holds the sound where it is).
    void SetPitch(float pitch);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    float pan() const { return pan_; }
    /// Clamped to -1..1 (a source placed on screen overrides it as it plays).
    void SetPan(float pan);

    /// Plays the clip from the start (restarts when playing). Does nothing without a clip or on
    /// an inactive node.
    void Play();
    void Stop();
    bool isPlaying() const;
    /// Seconds into the clip.
    float time() const;
    /// Plays a clip once on a voice of its own, at volume × volumeScale, in the source's group,
    /// without disturbing the source's own clip.
    void PlayOneShot(AudioClipRef clip, float volumeScale = 1.0f);

    void Start() override;
    void OnDestroy() override;
    void Describe(Fields& f) override;

private:
    friend class AudioSystem;
    AudioBackend* Backend() const;
    AudioBackend::VoiceId EnsureVoice();
    /// Tells the backend the volume it plays the voice at, the volume times the group's.
    void ResendVolume();

    AudioClipRef clip_;
    AudioBus bus_ = AudioBus::Effects;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    float pan_ = 0.0f;
    bool loop_ = false;
    AudioBackend::VoiceId voice_ = 0;
};

/// Owns the backend (silent unless the host plugs in another) and advances it.
class AudioSystem : public SceneSystem {
public:
    AudioSystem();
    ~AudioSystem() override;
    /// Replaces the backend; playing sources stop, their voices move to the new backend.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() { return *backend_; }
    /// Plays a one-shot voice that is released once it has finished.
    void PlayOneShot(const AudioClipRef& clip, float volume, float pitch, float pan = 0.0f,
                     AudioBus bus = AudioBus::Effects);

    /// A group's volume, 0 to 1 (1 at first); every voice of the group follows at once.
    void SetBusVolume(AudioBus bus, float volume);
    float busVolume(AudioBus bus) const { return busVolumes_[static_cast<int>(bus)]; }
    /// Silences every group, or lets them play at their volumes again.
    void SetMuted(bool muted);
    bool muted() const { return muted_; }
    /// What a voice of the group is multiplied by now: its volume, 0 while muted.
    float BusGain(AudioBus bus) const { return muted_ ? 0.0f : busVolume(bus); }
    /// Where a world point shows, as a pan: the host's screenPan, centred without one.
    float PanAt(glm::vec3 world) const;
    /// Turns a world point into a pan by where it shows on screen; the host sets it.
    std::function<float(glm::vec3)> screenPan;
    int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

    void BeginFrame() override;
    void EndOfFrame() override;
    void OnSuspend() override { backend_->Suspend(); }
    void OnResume() override { backend_->Resume(); }

private:
    friend class AudioSource;
    void Track(AudioSource& source);
    void Untrack(AudioSource& source);
    /// Tells the backend every voice's volume again after a group's gain changed.
    void ResendVolumes();

    struct OneShot {
        AudioBackend::VoiceId voice = 0;
        float volume = 1.0f;  // before the group's gain
        AudioBus bus = AudioBus::Effects;
    };
    std::unique_ptr<AudioBackend> backend_;
    std::vector<Ref<AudioSource>> sources_;
    std::vector<OneShot> oneShots_;
    float busVolumes_[kAudioBusCount] = {1.0f, 1.0f};
    bool muted_ = false;
};

}  // namespace hk
