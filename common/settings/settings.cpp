/*
 * Keeps the player's settings in step between memory, the preferences store and the audio buses.
 * ReadSettings builds a checked set of values, which Reload puts into both values_ and stored_
 * before Apply pushes the sound part to the AudioSystem. A setter changes values_ at once, and
 * Store writes the fields that differ from stored_, so a dragged slider is heard without a write
 * for each move. BeginFrame rereads the store when its count of outside changes has moved on.
 */
#include "common/settings/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/audio/audio.h"
#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/text_format.h"
#include "platform/services/haptics.h"
#include "platform/services/preferences.h"

namespace hk::common {

namespace {

// A run reads the settings once per scene; a bad value is worth one line, not one a scene.
bool FirstReport(std::string_view key, float value) {
    // The set lasts for the whole run, across scenes. Its entries join key and value, such as
    // "MusicVolume=1.5", so a different bad value under the same key is still reported; insert's
    // second is true only for a new entry.
    static std::set<std::string, std::less<>> reported;
    return reported.insert(std::string(key) + "=" + ShortestFloat(value)).second;
}

void ReportBad(std::string_view key, float value, std::string_view wanted,
               const std::string& fallback) {
    if (!FirstReport(key, value)) return;
    LogError("preferences: " + QuotedText(key) + " is " + ShortestFloat(value) + ", not " +
             std::string(wanted) + "; using " + fallback);
}

/// A stored fraction from 0 to 1, or the default.
float ReadVolume(const Preferences& prefs, const char* key, float fallback) {
    if (!prefs.HasKey(key)) return fallback;
    const float v = prefs.GetFloat(key);
    // A stored NaN fails both comparisons, so it is reported and replaced like a value out of
    // range.
    if (v >= 0.0f && v <= 1.0f) return v;
    ReportBad(key, v, "a volume from 0 to 1", VolumeText(fallback));
    return fallback;
}

/// A stored switch, 0 or 1, or the default.
bool ReadSwitch(const Preferences& prefs, const char* key, bool fallback) {
    if (!prefs.HasKey(key)) return fallback;
    const float v = prefs.GetFloat(key);
    // Exact comparison is enough, since Store writes a switch as exactly 1 or 0; a stored 0.5 goes
    // to the report.
    if (v == 0.0f || v == 1.0f) return v == 1.0f;
    ReportBad(key, v, "0 (off) or 1 (on)", fallback ? "on" : "off");
    return fallback;
}

float ReadTurnSpeed(const Preferences& prefs, float fallback) {
    if (!prefs.HasKey(kCameraTurnSpeedKey)) return fallback;
    const float v = prefs.GetFloat(kCameraTurnSpeedKey);
    if (v >= kMinTurnSpeed && v <= kMaxTurnSpeed) return v;
    ReportBad(
        kCameraTurnSpeedKey, v,
        "a turn speed from " + TurnSpeedText(kMinTurnSpeed) + " to " + TurnSpeedText(kMaxTurnSpeed),
        TurnSpeedText(fallback));
    return fallback;
}

float Fraction(float v) {
    // NaN is caught first because std::clamp would hand it back. A NaN in values_ would never
    // equal its copy in stored_, so BeginFrame would stop reloading and Store would write on every
    // call.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

SettingValues ReadSettings(const Preferences* prefs) {
    SettingValues v;
    if (!prefs) return v;
    // An untouched copy supplies the fallbacks, so the defaults are written in one place, the
    // struct's initializers.
    const SettingValues d;
    v.musicVolume = ReadVolume(*prefs, kMusicVolumeKey, d.musicVolume);
    v.effectsVolume = ReadVolume(*prefs, kEffectsVolumeKey, d.effectsVolume);
    v.muted = ReadSwitch(*prefs, kMutedKey, d.muted);
    v.vibration = ReadSwitch(*prefs, kVibrationKey, d.vibration);
    v.cameraTurnSpeed = ReadTurnSpeed(*prefs, d.cameraTurnSpeed);
    return v;
}

float TurnSpeedAt(float sliderValue) {
    // Halving and doubling are the same distance from the middle.
    const float ratio = kMaxTurnSpeed / kMinTurnSpeed;
    // The ratio is 4, so slider 0 gives 0.5, slider 0.5 gives 0.5 * 4^0.5 = 1, and slider 1 gives
    // 2.
    return kMinTurnSpeed * std::pow(ratio, Fraction(sliderValue));
}

float SliderValueOfTurnSpeed(float speed) {
    // The lower bound keeps the quotient below at 1 or more, so the result stays from 0 to 1;
    // speed 1 gives log 2 / log 4 = 0.5.
    speed = std::clamp(std::isnan(speed) ? 1.0f : speed, kMinTurnSpeed, kMaxTurnSpeed);
    return std::log(speed / kMinTurnSpeed) / std::log(kMaxTurnSpeed / kMinTurnSpeed);
}

std::string TurnSpeedText(float speed) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f\u00d7", static_cast<double>(speed));
    return text;
}

std::string VolumeText(float volume) {
    // Rounds to the nearest percent, where the cast alone would cut: 0.756 shows as 76%, not 75%.
    return std::to_string(static_cast<int>(std::lround(Fraction(volume) * 100.0f))) + "%";
}

// ---- The system ----

void Settings::OnAttach() {
    Reload();
}

void Settings::BeginFrame() {
    const Preferences* prefs = scene().preferences();
    // While a change waits to be stored, changesSeen_ is left as it was, so this test keeps
    // passing and the reload happens on the first frame after Store has made values_ and stored_
    // equal.
    if (!prefs || prefs->changesFromElsewhere() == changesSeen_) return;
    // A change of this game's still to store goes first; then both are in the store.
    if (values_ == stored_) Reload();
}

void Settings::Reload() {
    if (const Preferences* prefs = scene().preferences())
        changesSeen_ = prefs->changesFromElsewhere();
    values_ = ReadSettings(scene().preferences());
    // Equal copies mean nothing is waiting, so a default used in place of a bad value is not
    // written back by the next Store.
    stored_ = values_;
    Apply();
}

void Settings::Apply() {
    AudioSystem& audio = scene().Get<AudioSystem>();
    audio.SetBusVolume(AudioBus::Music, values_.musicVolume);
    audio.SetBusVolume(AudioBus::Effects, values_.effectsVolume);
    audio.SetMuted(values_.muted);
}

void Settings::Keep(const char* key, float value) {
    // Without a store the value is dropped here, and the setting lasts only as long as this system
    // or until a Reload.
    if (Preferences* prefs = scene().preferences()) prefs->SetFloat(key, value);
}

// With store false, values_ runs ahead of stored_, which also holds off BeginFrame's reload until
// Store is called.
void Settings::SetMusicVolume(float volume, bool store) {
    values_.musicVolume = Fraction(volume);
    Apply();
    if (store) Store();
}

void Settings::SetEffectsVolume(float volume, bool store) {
    values_.effectsVolume = Fraction(volume);
    Apply();
    if (store) Store();
}

void Settings::SetMuted(bool muted) {
    values_.muted = muted;
    Apply();
    Store();
}

void Settings::SetVibration(bool on) {
    values_.vibration = on;
    Store();
}

void Settings::SetCameraTurnSpeed(float speed, bool store) {
    values_.cameraTurnSpeed =
        std::clamp(std::isnan(speed) ? 1.0f : speed, kMinTurnSpeed, kMaxTurnSpeed);
    if (store) Store();
}

// Costs five comparisons when nothing has changed, so SettingsPanel::Update can call it on every
// frame in which no slider is held.
void Settings::Store() {
    // Only what changed: another game's settings under the other keys stay as it saved them.
    if (values_.musicVolume != stored_.musicVolume) Keep(kMusicVolumeKey, values_.musicVolume);
    if (values_.effectsVolume != stored_.effectsVolume)
        Keep(kEffectsVolumeKey, values_.effectsVolume);
    if (values_.muted != stored_.muted) Keep(kMutedKey, values_.muted ? 1.0f : 0.0f);
    if (values_.vibration != stored_.vibration)
        Keep(kVibrationKey, values_.vibration ? 1.0f : 0.0f);
    if (values_.cameraTurnSpeed != stored_.cameraTurnSpeed)
        Keep(kCameraTurnSpeedKey, values_.cameraTurnSpeed);
    stored_ = values_;
}

bool Settings::vibrationAvailable() const {
    return scene().Get<Haptics>().available();
}

void Settings::Pulse(float seconds) {
    // The switch is read at each call, so SetVibration has nothing to push to the device.
    if (values_.vibration) scene().Get<Haptics>().Pulse(seconds);
}

void PulseOnArrival::Start() {
    scene().Get<Settings>().Pulse(seconds);
}

void PulseOnArrival::Describe(Fields& f) {
    f("seconds", seconds);
}

}  // namespace hk::common
