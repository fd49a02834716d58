/*
 * Builds clips, keeps a soundless model of voices, and links node sources to whichever backend is
 * plugged in. A source holds its own settings and takes a voice only at its first play; from then
 * on each setter updates the field and forwards the value to that voice. The audio system tracks
 * those sources and its own one-shots, so a change of group volume, mute or backend can reach
 * them. Each frame begins by advancing the backend and releasing finished one-shots, and ends by
 * stopping sources on inactive nodes and refreshing pans.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/node.h"

namespace hk {

// ---- Clips ----

AudioClipRef MakeAudioClip(std::string name, int sampleRate, int channels,
                           std::vector<float> samples) {
    // Refusing these values here also keeps the length calculation below from dividing by zero.
    if (sampleRate < 1 || channels < 1) {
        LogError("audio clip '" + name + "': sample rate and channel count must be positive; " +
                 "the clip is silent");
        return MakeSilentClip(std::move(name), 0.0f);
    }
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = sampleRate;
    clip->channels = channels;
    // The first division is in whole numbers, so it counts complete frames and ignores a trailing
    // partial one: 88200 samples in 2 channels are 44100 frames, which at 44100 Hz last 1 second.
    // This must run before the samples are moved away.
    clip->length = static_cast<float>(static_cast<double>(samples.size() / channels) /
                                      static_cast<double>(sampleRate));
    clip->samples = std::move(samples);
    return clip;
}

AudioClipRef MakeSilentClip(std::string name, float lengthSeconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    // A negative or NaN length becomes 0, since std::max keeps its first argument when the
    // comparison is false.
    clip->length = std::max(0.0f, lengthSeconds);
    return clip;
}

// ---- Silent backend ----

SilentAudioBackend::Voice* SilentAudioBackend::Find(VoiceId voice) {
    // The pointer returned points into the vector, so it must not be kept across CreateVoice or
    // DestroyVoice, which can move the elements.
    for (Voice& v : voices_) {
        if (v.id == voice) return &v;
    }
    return nullptr;
}

const SilentAudioBackend::Voice* SilentAudioBackend::Find(VoiceId voice) const {
    for (const Voice& v : voices_) {
        if (v.id == voice) return &v;
    }
    return nullptr;
}

AudioBackend::VoiceId SilentAudioBackend::CreateVoice() {
    Voice v;
    // Ids count up from 1 and are not reused after a voice is destroyed, so an old id finds
    // nothing rather than another sound's voice.
    v.id = next_++;
    voices_.push_back(v);
    return v.id;
}

void SilentAudioBackend::DestroyVoice(VoiceId voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void SilentAudioBackend::Play(VoiceId voice, const AudioClipRef& clip, float offsetSeconds) {
    Voice* v = Find(voice);
    if (!v || !clip) return;
    v->clip = clip;
    v->time = std::clamp(offsetSeconds, 0.0f, clip->length);
    v->playing = true;
}

void SilentAudioBackend::Stop(VoiceId voice) {
    if (Voice* v = Find(voice)) {
        // The clip stays attached, but Advance skips the voice until Play sets it going again.
        v->playing = false;
        v->time = 0.0f;
    }
}

void SilentAudioBackend::SetVolume(VoiceId voice, float volume) {
    if (Voice* v = Find(voice)) v->volume = volume;
}

void SilentAudioBackend::SetPitch(VoiceId voice, float pitch) {
    if (Voice* v = Find(voice)) v->pitch = pitch;
}

void SilentAudioBackend::SetLoop(VoiceId voice, bool loop) {
    if (Voice* v = Find(voice)) v->loop = loop;
}

void SilentAudioBackend::SetPan(VoiceId voice, float pan) {
    if (Voice* v = Find(voice)) v->pan = pan;
}

float SilentAudioBackend::PanOf(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? v->pan : 0.0f;
}

float SilentAudioBackend::VolumeOf(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? v->volume : 0.0f;
}

bool SilentAudioBackend::IsPlaying(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v && v->playing;
}

float SilentAudioBackend::PlaybackTime(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v && v->playing ? v->time : 0.0f;
}

void SilentAudioBackend::Advance(float realSeconds) {
    for (Voice& v : voices_) {
        if (!v.playing || !v.clip) continue;
        // Pitch scales the time that passes: a 2 second clip at pitch 2 ends after 1 real second,
        // and at pitch 0 it stays where it is.
        v.time += realSeconds * v.pitch;
        const float length = v.clip->length;
        if (v.time < length) continue;
        // The remainder keeps the overshoot, so a 2 second loop that reaches 2.5 goes on from 0.5.
        // A clip of zero length stops even when looping, because fmod by 0 would give NaN.
        if (v.loop && length > 0.0f) {
            v.time = std::fmod(v.time, length);
        } else {
            v.playing = false;
            v.time = 0.0f;
        }
    }
}

int SilentAudioBackend::voiceCount() const {
    return static_cast<int>(voices_.size());
}

// ---- Sound source ----

AudioSource::AudioSource(AudioClipRef clip, bool loop, bool playOnAwakeFlag)
    : playOnAwake(playOnAwakeFlag), clip_(std::move(clip)), loop_(loop) {}

AudioBackend* AudioSource::Backend() const {
    return &scene().Get<AudioSystem>().backend();
}

AudioBackend::VoiceId AudioSource::EnsureVoice() {
    // Settings changed before the first play exist only in the fields, so a new voice is given all
    // of them here. Tracking happens once per voice, which keeps the system's list free of
    // duplicates.
    if (voice_ == 0) {
        AudioSystem& system = scene().Get<AudioSystem>();
        AudioBackend& b = system.backend();
        voice_ = b.CreateVoice();
        b.SetVolume(voice_, volume_ * system.BusGain(bus_));
        b.SetPitch(voice_, pitch_);
        b.SetLoop(voice_, loop_);
        b.SetPan(voice_, pan_);
        system.Track(*this);
    }
    return voice_;
}

void AudioSource::SetClip(AudioClipRef clip) {
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::ResendVolume() {
    if (!voice_) return;
    AudioSystem& system = scene().Get<AudioSystem>();
    system.backend().SetVolume(voice_, volume_ * system.BusGain(bus_));
}

void AudioSource::SetBus(AudioBus bus) {
    bus_ = bus;
    ResendVolume();
}

void AudioSource::SetVolume(float volume) {
    // NaN needs its own test because std::clamp would let it through. The stored value leaves out
    // the group's gain: a volume of 0.5 in a group at 0.4 is sent as 0.2, while volume_ stays 0.5.
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    ResendVolume();
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.0f, 3.0f);
    if (voice_) Backend()->SetPitch(voice_, pitch_);
}

void AudioSource::SetPan(float pan) {
    pan_ = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    if (voice_) Backend()->SetPan(voice_, pan_);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (voice_) Backend()->SetLoop(voice_, loop_);
}

void AudioSource::Play() {
    if (!clip_) return;
    if (!node().activeInHierarchy()) return;  // a hidden object makes no sound
    const AudioBackend::VoiceId voice = EnsureVoice();
    // Set before the backend starts the clip, so the sound does not begin at an old position. This
    // overwrites pan_.
    if (placedOnScreen) SetPan(scene().Get<AudioSystem>().PanAt(node().position()));
    Backend()->Play(voice, clip_, 0.0f);
}

void AudioSource::Stop() {
    if (voice_) Backend()->Stop(voice_);
}

bool AudioSource::isPlaying() const {
    return voice_ != 0 && Backend()->IsPlaying(voice_);
}

float AudioSource::time() const {
    return voice_ != 0 ? Backend()->PlaybackTime(voice_) : 0.0f;
}

void AudioSource::PlayOneShot(AudioClipRef clip, float volumeScale) {
    if (!clip || !node().activeInHierarchy()) return;
    AudioSystem& system = scene().Get<AudioSystem>();
    // Worked out separately from pan_, so a one-shot leaves the pan of the source's own voice
    // alone.
    const float pan = placedOnScreen ? system.PanAt(node().position()) : pan_;
    system.PlayOneShot(clip, volume_ * std::clamp(volumeScale, 0.0f, 1.0f), pitch_, pan, bus_);
}

void AudioSource::Start() {
    if (playOnAwake) Play();
}

void AudioSource::OnDestroy() {
    // Without a voice the source was never tracked, so there is nothing to undo.
    if (voice_ == 0) return;
    AudioSystem& system = scene().Get<AudioSystem>();
    system.backend().DestroyVoice(voice_);
    system.Untrack(*this);
    voice_ = 0;
}

void AudioSource::Describe(Fields& f) {
    f("clip", clip_);
    f("playing", isPlaying());
    f("volume", volume_);
    f("pitch", pitch_);
    f("loop", loop_);
    f("pan", pan_);
    f("placedOnScreen", placedOnScreen);
    f("playOnAwake", playOnAwake);
    f("time", time());
}

// ---- Audio system ----

AudioSystem::AudioSystem() : backend_(std::make_unique<SilentAudioBackend>()) {}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) {
        LogError("audio: SetBackend(nullptr); the silent backend is used");
        backend = std::make_unique<SilentAudioBackend>();
    }
    // Voice ids mean something only to the backend that issued them, so one-shots end here instead
    // of moving over.
    for (const OneShot& shot : oneShots_) backend_->DestroyVoice(shot.voice);
    oneShots_.clear();
    // Dead references must go first, as the loop below uses each pointer unchecked. Those left
    // have a voice, because tracking starts when one is created.
    std::erase_if(sources_, [](const Ref<AudioSource>& s) { return !s; });
    for (const Ref<AudioSource>& ref : sources_) {
        AudioSource* s = ref.get();
        backend_->DestroyVoice(s->voice_);
        // The new voice gets the settings but no Play call, which is why a source that was playing
        // falls silent.
        s->voice_ = backend->CreateVoice();
        backend->SetVolume(s->voice_, s->volume_ * BusGain(s->bus_));
        backend->SetPitch(s->voice_, s->pitch_);
        backend->SetLoop(s->voice_, s->loop_);
        backend->SetPan(s->voice_, s->pan_);
    }
    // Replaced last: until here the old backend is still needed to destroy its own voices.
    backend_ = std::move(backend);
}

void AudioSystem::PlayOneShot(const AudioClipRef& clip, float volume, float pitch, float pan,
                              AudioBus bus) {
    if (!clip) return;
    const AudioBackend::VoiceId v = backend_->CreateVoice();
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    backend_->SetVolume(v, volume * BusGain(bus));
    backend_->SetPitch(v, std::clamp(pitch, 0.0f, 3.0f));
    backend_->SetLoop(v, false);
    backend_->SetPan(v, std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f));
    backend_->Play(v, clip, 0.0f);
    // The volume is kept without the group's gain, so ResendVolumes can apply a new gain without
    // compounding the old one.
    oneShots_.push_back({v, volume, bus});
}

void AudioSystem::SetBusVolume(AudioBus bus, float volume) {
    // Stored even while muted; BusGain returns 0 then, and the new volume takes effect on
    // unmuting.
    busVolumes_[static_cast<int>(bus)] = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    ResendVolumes();
}

void AudioSystem::SetMuted(bool muted) {
    muted_ = muted;
    ResendVolumes();
}

void AudioSystem::ResendVolumes() {
    for (const Ref<AudioSource>& ref : sources_) {
        if (AudioSource* s = ref.get(); s && s->voice_)
            backend_->SetVolume(s->voice_, s->volume_ * BusGain(s->bus_));
    }
    for (const OneShot& shot : oneShots_) {
        backend_->SetVolume(shot.voice, shot.volume * BusGain(shot.bus));
    }
}

float AudioSystem::PanAt(glm::vec3 world) const {
    if (!screenPan) return 0.0f;
    const float pan = screenPan(world);
    return std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
}

void AudioSystem::Track(AudioSource& source) {
    sources_.emplace_back(&source);
}

void AudioSystem::Untrack(AudioSource& source) {
    // Also clears out references whose source is already gone.
    std::erase_if(sources_, [&](const Ref<AudioSource>& s) { return !s || s.get() == &source; });
}

void AudioSystem::BeginFrame() {
    // Advancing before the sweep lets a one-shot that ends in this step be released in the same
    // frame.
    backend_->Advance(scene().clock().unscaledDeltaTime);
    // The predicate also destroys the voice, which works because it runs exactly once for each
    // element.
    std::erase_if(oneShots_, [&](const OneShot& shot) {
        if (backend_->IsPlaying(shot.voice)) return false;
        backend_->DestroyVoice(shot.voice);
        return true;
    });
}

void AudioSystem::EndOfFrame() {
    // Sources on nodes that went inactive fall silent, as a hidden object's sound does.
    for (const Ref<AudioSource>& ref : sources_) {
        AudioSource* s = ref.get();
        if (!s || !s->voice_) continue;
        if (!s->node().activeInHierarchy()) {
            // Repeated every frame while the node is inactive. Stopping rewinds the sound, so
            // reactivating the node does not resume it; that takes another Play.
            backend_->Stop(s->voice_);
        } else if (s->placedOnScreen && screenPan && backend_->IsPlaying(s->voice_)) {
            // It moves on screen as its node or the camera moves.
            s->SetPan(PanAt(s->node().position()));
        }
    }
}

}  // namespace hk
