#include "platform/audio/audio_openal.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// An OpenAL without OpenAL Soft's extension header (the browser's). The few names used below
// only matter where alcIsExtensionPresent finds the extension, which there it does not.
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_FLOAT_SOFT 0x1406
#define ALC_HRTF_SOFT 0x1992
#define ALC_OUTPUT_LIMITER_SOFT 0x199A
typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene.h"

#ifndef ALC_CONNECTED
#define ALC_CONNECTED 0x313  // ALC_EXT_disconnect
#endif

namespace hk {

namespace {

// ---- Helpers ----

/// Ends each frame by starting that frame's plays together.
class OpenAlFrameFlush : public SceneSystem {
public:
    void EndOfFrame() override {
        AudioSystem* audio = scene().FindSystem<AudioSystem>();
        if (!audio) return;
        if (auto* openAl = dynamic_cast<OpenAlBackend*>(&audio->backend())) openAl->FlushPlays();
    }
};

// The loopback device's two calls, looked up at run time: not every OpenAL has them (a browser's
// does not), and the game must still start there.
struct Loopback {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

const Loopback& LoopbackCalls() {
    static const Loopback calls = [] {
        Loopback l;
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return l;
        l.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        l.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!l.open || !l.render) l = Loopback{};
        return l;
    }();
    return calls;
}

/// Where a mono source sits for a pan: on the unit circle in front of the listener.
void PlaceSource(ALuint source, float pan) {
    const float x = std::clamp(pan, -1.0f, 1.0f);
    alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x)));
}

int16_t ToPcm16(float s) {
    if (!(s == s)) return 0;  // NaN
    return static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

// ---- State ----

struct OpenAlBackend::Impl {
    enum class State {
        Idle,      // not playing
        Queued,    // on a source, waiting for the frame's flush
        OnSource,  // started on a source (paused there while the pitch is 0)
        Virtual,   // playing without a source (none free, no data, or device lost): silent
        Waiting,   // timed by the shadow until its clip's samples are in, then started there
    };
    struct Voice {
        AudioClipRef clip;  // held while its buffer is attached
        float volume = 1.0f;
        float pitch = 1.0f;
        float pan = 0.0f;
        bool loop = false;
        ALuint source = 0;
        State state = State::Idle;
        float offset = 0.0f;  // where a queued play starts
        uint64_t serial = 0;  // play order: the oldest gives up its source first
    };
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint id = 0;
    };

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::shared_ptr<MixOutput> mix;  // when mixing into memory: it owns the loopback device
    std::string name;
    int maxSources = 64;
    bool lost = false;
    bool canTellDisconnect = false;
    bool sourceLimitReported = false;

    // Timekeeper for voices that play without a source; its ids are the voice ids.
    SilentAudioBackend shadow;
    std::unordered_map<VoiceId, Voice> voices;
    std::vector<ALuint> freeSources;
    int createdSources = 0;
    std::unordered_map<const AudioClip*, Buffer> buffers;
    std::vector<VoiceId> queued;
    std::vector<VoiceId> waiting;  // voices that may be Waiting (checked at each flush)
    std::vector<ALuint> held;      // sources paused while the scene is kept
    uint64_t serial = 0;

    void MakeCurrent() const {
        if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }
    Voice* Find(VoiceId id) {
        auto it = voices.find(id);
        return it == voices.end() ? nullptr : &it->second;
    }
    const Voice* Find(VoiceId id) const {
        auto it = voices.find(id);
        return it == voices.end() ? nullptr : &it->second;
    }
    ALint SourceState(ALuint source) const {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }

    ALuint BufferFor(const AudioClipRef& clip);
    /// Puts the buffer on the voice's source with the voice's settings and queues its start.
    void Attach(VoiceId id, Voice& v, ALuint buffer);
    /// Queues the waiting voices whose clips are made (made here when nobody is making them).
    void StartWaiting();
    void PruneBuffers();
    ALuint AcquireSource();
    void ReleaseSource(Voice& v);
    void Unqueue(VoiceId id) { std::erase(queued, id); }
    void CheckDevice();
};

// ---- Buffers ----

ALuint OpenAlBackend::Impl::BufferFor(const AudioClipRef& clip) {
    auto it = buffers.find(clip.get());
    if (it != buffers.end()) {
        if (!it->second.clip.expired()) return it->second.id;
        alDeleteBuffers(1, &it->second.id);  // an old clip's memory, now someone else's
        buffers.erase(it);
    }
    const std::vector<float>& samples = clip->Samples();
    if (samples.empty()) return 0;  // a silent placeholder: timed without a source
    const int channels = clip->channels;
    if (clip->sampleRate < 1 || channels < 1) {
        LogError("sound '" + clip->name +
                 "': sample rate and channels must be positive; it stays silent");
        return 0;
    }
    std::vector<int16_t> pcm;
    ALenum format = AL_FORMAT_MONO16;
    if (channels <= 2) {
        format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        const size_t count =
            samples.size() / static_cast<size_t>(channels) * static_cast<size_t>(channels);
        pcm.resize(count);
        for (size_t i = 0; i < count; ++i) pcm[i] = ToPcm16(samples[i]);
    } else {
        LogError("sound '" + clip->name + "' has " + std::to_string(channels) +
                 " channels; it plays mixed down to one");
        const size_t frames = samples.size() / static_cast<size_t>(channels);
        pcm.resize(frames);
        for (size_t f = 0; f < frames; ++f) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += samples[f * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            pcm[f] = ToPcm16(sum / static_cast<float>(channels));
        }
    }
    if (pcm.empty()) return 0;
    const size_t bytes = pcm.size() * sizeof(int16_t);
    if (bytes > static_cast<size_t>(std::numeric_limits<ALsizei>::max())) {
        LogError("sound '" + clip->name + "' is too long for one buffer; it stays silent");
        return 0;
    }
    PruneBuffers();
    alGetError();
    ALuint id = 0;
    alGenBuffers(1, &id);
    alBufferData(id, format, pcm.data(), static_cast<ALsizei>(bytes), clip->sampleRate);
    if (alGetError() != AL_NO_ERROR) {
        LogError("sound '" + clip->name + "' could not be loaded into OpenAL; it stays silent");
        alDeleteBuffers(1, &id);
        return 0;
    }
    buffers[clip.get()] = Buffer{clip, id};
    return id;
}

void OpenAlBackend::Impl::Attach(VoiceId id, Voice& v, ALuint buffer) {
    alSourceStop(v.source);  // a playing voice restarts
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(v.source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    alSourcef(v.source, AL_GAIN, v.volume);
    alSourcef(v.source, AL_PITCH, std::max(v.pitch, 0.01f));
    alSourcef(v.source, AL_SEC_OFFSET, v.offset);
    PlaceSource(v.source, v.pan);
    if (v.state != State::Queued) queued.push_back(id);
    v.state = State::Queued;
}

void OpenAlBackend::Impl::StartWaiting() {
    // One look at each recipe's progress per flush: layers made together start together, each
    // where the shadow has timed it since its play, so they stay in step with the game and with
    // each other.
    std::vector<std::pair<const void*, bool>> batches;
    auto made = [&](const AudioClip& clip) {
        const void* key = clip.later ? clip.later->batch() : nullptr;
        for (const auto& [k, in] : batches) {
            if (k == key) return in;
        }
        bool in = clip.ready();
        if (!in && clip.later->stage() == LateSamples::Stage::Waiting) {
            clip.Samples();  // nobody is making it: make it here
            in = true;
        }
        batches.emplace_back(key, in);
        return in;
    };
    std::vector<VoiceId> still;
    for (VoiceId id : waiting) {
        Voice* found = Find(id);
        if (!found || found->state != State::Waiting || !found->clip) continue;
        Voice& v = *found;
        if (!made(*v.clip)) {
            still.push_back(id);
            continue;
        }
        if (!shadow.IsPlaying(id)) {  // it ended while its samples were being made
            v.state = State::Idle;
            v.clip.reset();
            continue;
        }
        v.offset = shadow.PlaybackTime(id);
        const ALuint buffer = BufferFor(v.clip);
        if (buffer != 0 && v.source == 0) v.source = AcquireSource();
        if (buffer == 0 || v.source == 0) {
            ReleaseSource(v);
            v.state = State::Virtual;
            continue;
        }
        Attach(id, v, buffer);
    }
    waiting = std::move(still);
}

void OpenAlBackend::Impl::PruneBuffers() {
    // A clip nobody holds any more is on no source (voices keep their clip while attached).
    for (auto it = buffers.begin(); it != buffers.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.id);
            it = buffers.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- Source pool ----

ALuint OpenAlBackend::Impl::AcquireSource() {
    if (!freeSources.empty()) {
        const ALuint s = freeSources.back();
        freeSources.pop_back();
        return s;
    }
    if (createdSources < maxSources) {
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() == AL_NO_ERROR) {
            ++createdSources;
            // Sounds are not placed in space: every source sits on the listener.
            alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(s, AL_ROLLOFF_FACTOR, 0.0f);
            return s;
        }
        maxSources = createdSources;
        if (!sourceLimitReported) {
            sourceLimitReported = true;
            LogError("the sound device mixes at most " + std::to_string(createdSources) +
                     " sounds at once; older ones give way");
        }
    }
    // Take the source of the oldest sound that does not loop; a finished one first.
    Voice* oldest = nullptr;
    for (auto& [id, v] : voices) {
        if (v.source == 0 || v.loop || v.state == State::Queued) continue;
        if (SourceState(v.source) == AL_STOPPED) {
            oldest = &v;
            break;
        }
        if (!oldest || v.serial < oldest->serial) oldest = &v;
    }
    if (!oldest) return 0;
    const ALuint s = oldest->source;
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    oldest->source = 0;
    // The displaced sound carries on in silence, so the game still sees it play to its end.
    oldest->state = State::Virtual;
    return s;
}

void OpenAlBackend::Impl::ReleaseSource(Voice& v) {
    if (v.source == 0) return;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    freeSources.push_back(v.source);
    v.source = 0;
}

void OpenAlBackend::Impl::CheckDevice() {
    if (lost) return;
    if (!canTellDisconnect) return;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    if (connected) return;
    lost = true;
    LogError("the sound device went away; the game plays on silently");
    queued.clear();
    for (auto& [id, v] : voices) {
        ReleaseSource(v);
        if (v.state != State::Idle) v.state = State::Virtual;
    }
}

// ---- Backend ----

namespace {

/// Makes a current context on the opened device; without one the device is closed again.
template <class Impl>
void StartContext(Impl& impl, const ALCint* attributes) {
    if (!impl.device) return;
    impl.context = alcCreateContext(impl.device, attributes);
    if (impl.context && !alcMakeContextCurrent(impl.context)) {
        alcDestroyContext(impl.context);
        impl.context = nullptr;
    }
    if (!impl.context) {
        alcCloseDevice(impl.device);
        impl.device = nullptr;
    }
}

}  // namespace

std::unique_ptr<OpenAlBackend> OpenAlBackend::Open(const OpenAlOptions& options) {
    const bool libraryLogWanted = std::getenv("ALSOFT_LOGLEVEL") != nullptr;
    const std::string wanted = options.deviceName;
    auto impl = std::make_unique<Impl>();
    if (options.toMemory) {
        if (!LoopbackCalls().open) {
            LogError("this OpenAL cannot mix into memory; the game plays on silently");
            return nullptr;
        }
        MuteStderr mute(!libraryLogWanted);
        impl->device = LoopbackCalls().open(nullptr);
        // Stereo floats at our rate; our own limiter instead of the library's, no HRTF.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     options.sampleRate,
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE,
                                     0};
        StartContext(*impl, attributes);
        if (!impl->device) {
            LogError("no mix in memory; the game plays on silently");
            return nullptr;
        }
        impl->name = "mix in memory";
        impl->mix = std::shared_ptr<MixOutput>(
            new MixOutput(impl->device, options.sampleRate, options.limiter));
        impl->maxSources = std::max(1, options.maxSources);
        return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
    }
    {
        MuteStderr mute(!libraryLogWanted);
        impl->device = alcOpenDevice(wanted.empty() ? nullptr : wanted.c_str());
        StartContext(*impl, nullptr);
    }
    if (!impl->device) {
        const std::string which =
            wanted.empty() ? "no sound device" : "no sound device '" + wanted + "'";
        LogError(which + "; the game plays on silently");
        return nullptr;
    }
    // The full name where the library offers it ("OpenAL Soft" alone says little).
    const ALCenum nameQuery = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE
                                  ? ALC_ALL_DEVICES_SPECIFIER
                                  : ALC_DEVICE_SPECIFIER;
    if (const ALCchar* n = alcGetString(impl->device, nameQuery)) impl->name = n;
    impl->canTellDisconnect = alcIsExtensionPresent(impl->device, "ALC_EXT_disconnect") == ALC_TRUE;
    ALCint monoSources = 0;
    alcGetIntegerv(impl->device, ALC_MONO_SOURCES, 1, &monoSources);
    impl->maxSources = std::max(1, options.maxSources);
    if (monoSources > 0)
        impl->maxSources = std::min(impl->maxSources, static_cast<int>(monoSources));
    return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(impl)));
}

OpenAlBackend::OpenAlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OpenAlBackend::~OpenAlBackend() {
    Impl& m = *impl_;
    m.MakeCurrent();
    for (auto& [id, v] : m.voices) m.ReleaseSource(v);
    for (ALuint s : m.freeSources) alDeleteSources(1, &s);
    for (auto& [clip, b] : m.buffers) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    if (m.mix) {
        // A speaker's callback may be pulling: it is waited for, and hears silence from then on.
        m.mix->Close(m.context);
        return;
    }
    alcDestroyContext(m.context);
    alcCloseDevice(m.device);
}

AudioBackend::VoiceId OpenAlBackend::CreateVoice() {
    const VoiceId id = impl_->shadow.CreateVoice();
    impl_->voices.emplace(id, Impl::Voice{});
    return id;
}

void OpenAlBackend::DestroyVoice(VoiceId voice) {
    Impl& m = *impl_;
    Impl::Voice* v = m.Find(voice);
    if (!v) return;
    m.MakeCurrent();
    m.ReleaseSource(*v);
    m.Unqueue(voice);
    m.voices.erase(voice);
    m.shadow.DestroyVoice(voice);
}

void OpenAlBackend::Play(VoiceId voice, const AudioClipRef& clip, float offsetSeconds) {
    Impl& m = *impl_;
    Impl::Voice* v = m.Find(voice);
    if (!v || !clip) return;
    m.MakeCurrent();
    m.shadow.Play(voice, clip, offsetSeconds);
    v->clip = clip;
    v->offset = std::isnan(offsetSeconds) ? 0.0f : std::clamp(offsetSeconds, 0.0f, clip->length);
    v->serial = ++m.serial;
    if (!m.lost && !clip->ready()) {
        // Its samples are still being made: the flush that finds them in starts it.
        m.ReleaseSource(*v);
        m.Unqueue(voice);
        v->state = Impl::State::Waiting;
        if (std::find(m.waiting.begin(), m.waiting.end(), voice) == m.waiting.end())
            m.waiting.push_back(voice);
        return;
    }
    const ALuint buffer = m.lost ? 0 : m.BufferFor(clip);
    if (buffer != 0 && v->source == 0) v->source = m.AcquireSource();
    if (buffer == 0 || v->source == 0) {
        m.ReleaseSource(*v);
        m.Unqueue(voice);
        v->state = Impl::State::Virtual;
        return;
    }
    m.Attach(voice, *v, buffer);
}

void OpenAlBackend::Stop(VoiceId voice) {
    Impl& m = *impl_;
    Impl::Voice* v = m.Find(voice);
    if (!v) return;
    m.MakeCurrent();
    m.shadow.Stop(voice);
    m.ReleaseSource(*v);
    m.Unqueue(voice);
    v->state = Impl::State::Idle;
    v->clip.reset();
}

void OpenAlBackend::SetVolume(VoiceId voice, float volume) {
    Impl& m = *impl_;
    Impl::Voice* v = m.Find(voice);
    if (!v) return;
    v->volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    m.shadow.SetVolume(voice, v->volume);
    if (v->source == 0) return;
    m.MakeCurrent();
    alSourcef(v->source, AL_GAIN, v->volume);
}

void OpenAlBackend::SetPitch(VoiceId voice, float pitch) {
    Impl& m = *impl_;
    Impl::Voice* v = m.Find(voice);
    if (!v) return;
    v->pitch = std::isnan(pitch) ? 1.0f : std::max(pitch, 0.0f);
    m.shadow.SetPitch(voice, v->pitch);
    if (v->source == 0) return;
    m.MakeCurrent();
    // OpenAL has no pitch 0: the sound is paused instead, and resumed by a positive pitch.
    if (v->pitch > 0.0f) alSourcef(v->source, AL_PITCH, v->pitch);
    if (v->state != Impl::State::OnSource) return;  // a queued one starts at the flush
    const ALint state = m.SourceState(v->source);
    if (v->pitch <= 0.0f && state == AL_PLAYING) alSourcePause(v->source);
    if (v->pitch > 0.0f && state == AL_PAUSED) alSourcePlay(v->source);
}

void OpenAlBackend::SetLoop(VoiceId voice, bool loop) {
    Impl& m = *impl_;
    Impl::Voice* v = m.Find(voice);
    if (!v) return;
    v->loop = loop;
    m.shadow.SetLoop(voice, loop);
    if (v->source == 0) return;
    m.MakeCurrent();
    alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void OpenAlBackend::SetPan(VoiceId voice, float pan) {
    Impl& m = *impl_;
    Impl::Voice* v = m.Find(voice);
    if (!v) return;
    v->pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    m.shadow.SetPan(voice, v->pan);
    if (v->source == 0) return;
    m.MakeCurrent();
    PlaceSource(v->source, v->pan);
}

bool OpenAlBackend::IsPlaying(VoiceId voice) const {
    const Impl& m = *impl_;
    const Impl::Voice* v = m.Find(voice);
    if (!v) return false;
    switch (v->state) {
        case Impl::State::Idle:
            return false;
        case Impl::State::Queued:
            return true;
        case Impl::State::Virtual:
        case Impl::State::Waiting:
            return m.shadow.IsPlaying(voice);
        case Impl::State::OnSource:
            break;
    }
    m.MakeCurrent();
    const ALint state = m.SourceState(v->source);
    return state == AL_PLAYING || state == AL_PAUSED;
}

float OpenAlBackend::PlaybackTime(VoiceId voice) const {
    const Impl& m = *impl_;
    const Impl::Voice* v = m.Find(voice);
    if (!v) return 0.0f;
    switch (v->state) {
        case Impl::State::Idle:
            return 0.0f;
        case Impl::State::Queued:
            return v->offset;
        case Impl::State::Virtual:
        case Impl::State::Waiting:
            return m.shadow.PlaybackTime(voice);
        case Impl::State::OnSource:
            break;
    }
    m.MakeCurrent();
    const ALint state = m.SourceState(v->source);
    if (state != AL_PLAYING && state != AL_PAUSED) return 0.0f;
    ALfloat seconds = 0.0f;
    alGetSourcef(v->source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void OpenAlBackend::Advance(float realSeconds) {
    Impl& m = *impl_;
    m.MakeCurrent();
    m.CheckDevice();
    FlushPlays();
    m.shadow.Advance(realSeconds);
    for (auto& [id, v] : m.voices) {
        if (v.state == Impl::State::OnSource && m.SourceState(v.source) == AL_STOPPED) {
            m.ReleaseSource(v);
            m.shadow.Stop(id);
            v.state = Impl::State::Idle;
            v.clip.reset();
        } else if ((v.state == Impl::State::Virtual || v.state == Impl::State::Waiting) &&
                   !m.shadow.IsPlaying(id)) {
            v.state = Impl::State::Idle;
            v.clip.reset();
        }
    }
}

void OpenAlBackend::Suspend() {
    Impl& m = *impl_;
    if (!m.held.empty()) return;
    m.MakeCurrent();
    for (const auto& [id, v] : m.voices) {
        if (v.state == Impl::State::OnSource && m.SourceState(v.source) == AL_PLAYING)
            m.held.push_back(v.source);
    }
    if (!m.held.empty()) alSourcePausev(static_cast<ALsizei>(m.held.size()), m.held.data());
}

void OpenAlBackend::Resume() {
    Impl& m = *impl_;
    if (m.held.empty()) return;
    m.MakeCurrent();
    // Together, so layers paused together stay in step.
    alSourcePlayv(static_cast<ALsizei>(m.held.size()), m.held.data());
    m.held.clear();
}

void OpenAlBackend::FlushPlays() {
    Impl& m = *impl_;
    m.MakeCurrent();
    if (!m.lost && !m.waiting.empty()) m.StartWaiting();
    if (m.queued.empty()) return;
    std::vector<ALuint> start;
    start.reserve(m.queued.size());
    std::vector<VoiceId> held;  // pitch 0: they wait, still counted as playing
    for (VoiceId id : m.queued) {
        Impl::Voice* v = m.Find(id);
        if (!v || v->state != Impl::State::Queued) continue;
        if (v->pitch <= 0.0f) {
            held.push_back(id);
            continue;
        }
        start.push_back(v->source);
        v->state = Impl::State::OnSource;
    }
    if (!start.empty()) alSourcePlayv(static_cast<ALsizei>(start.size()), start.data());
    m.queued = std::move(held);
}

const std::string& OpenAlBackend::deviceName() const {
    return impl_->name;
}

int OpenAlBackend::sourceCount() const {
    return impl_->createdSources;
}

int OpenAlBackend::busySourceCount() const {
    return impl_->createdSources - static_cast<int>(impl_->freeSources.size());
}

int OpenAlBackend::bufferCount() const {
    return static_cast<int>(impl_->buffers.size());
}

bool OpenAlBackend::deviceLost() const {
    return impl_->lost;
}

// ---- Mix in memory ----

struct MixOutput::Lock {
    std::mutex mutex;
};

MixOutput::MixOutput(void* device, int sampleRate, const LimiterSettings& settings)
    : lock_(std::make_unique<Lock>()),
      device_(device),
      sampleRate_(sampleRate),
      limiter_(sampleRate, 2, settings) {}

MixOutput::~MixOutput() {
    Close(nullptr);
}

void MixOutput::Pull(float* stereo, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> hold(lock_->mutex);
    if (!device_) {
        std::fill(stereo, stereo + static_cast<size_t>(frames) * 2, 0.0f);
        return;
    }
    LoopbackCalls().render(static_cast<ALCdevice*>(device_), stereo, frames);
    limiter_.Process(stereo, frames);
}

void MixOutput::Close(void* context) {
    std::lock_guard<std::mutex> hold(lock_->mutex);
    if (context) alcDestroyContext(static_cast<ALCcontext*>(context));
    if (device_) alcCloseDevice(static_cast<ALCdevice*>(device_));
    device_ = nullptr;
}

std::shared_ptr<MixOutput> OpenAlBackend::mix() const {
    return impl_->mix;
}

// ---- Installing ----

bool InstallOpenAlAudio(Scene& scene, const OpenAlOptions& options) {
    std::unique_ptr<OpenAlBackend> backend = OpenAlBackend::Open(options);
    if (!backend) return false;
    scene.Get<AudioSystem>().SetBackend(std::move(backend));
    // Created after the audio system, so it runs after the system's own end of frame.
    scene.Get<OpenAlFrameFlush>();
    return true;
}

bool OpenAlCanMixInMemory() {
    return LoopbackCalls().open != nullptr;
}

std::shared_ptr<MixOutput> InstallMixedOpenAlAudio(Scene& scene, OpenAlOptions options) {
    options.toMemory = true;
    std::unique_ptr<OpenAlBackend> backend = OpenAlBackend::Open(options);
    if (!backend) return nullptr;
    std::shared_ptr<MixOutput> mix = backend->mix();
    scene.Get<AudioSystem>().SetBackend(std::move(backend));
    scene.Get<OpenAlFrameFlush>();
    return mix;
}

}  // namespace hk
