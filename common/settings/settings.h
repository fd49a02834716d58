#pragma once
// The player's settings, the same in both modes: the music's and the effects' volumes, a mute,
// vibration (where the device has a motor) and how fast a drag turns the camera. Each is kept in
// the preferences store under a key of its own, so a save by another game of the same store
// changes only the keys it set; a stored value out of its range (or not one of a switch's two)
// falls back to its default with one line, and is left in the store until the player sets it.
// What another game saves reaches this one's settings as its store hears of it.
//
// The scene's Settings system reads them when the scene is built (the builder asks for it) and
// puts the volumes and the mute into the sound's groups at once; the settings panel changes them.
//
//     common::Settings& settings = scene.Get<common::Settings>();
//     settings.Pulse(0.02f);                   // a purchase, felt where vibration is on
//     turn *= settings.values().cameraTurnSpeed;

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/scene.h"

namespace hk {
class Fields;
class Preferences;
}  // namespace hk

namespace hk::common {

/// What the player has set.
struct SettingValues {
    float musicVolume = 1.0f;      // 0 to 1, times the music's own level
    float effectsVolume = 1.0f;    // 0 to 1
    bool muted = false;            // no sound at all
    bool vibration = true;         // pulses on the moments a player should feel
    float cameraTurnSpeed = 1.0f;  // kMinTurnSpeed to kMaxTurnSpeed: times a drag's turn

    bool operator==(const SettingValues&) const = default;
};

inline constexpr float kMinTurnSpeed = 0.5f;
inline constexpr float kMaxTurnSpeed = 2.0f;

/// The keys in the preferences store.
inline constexpr char kMusicVolumeKey[] = "MusicVolume";
inline constexpr char kEffectsVolumeKey[] = "EffectsVolume";
inline constexpr char kMutedKey[] = "Muted";
inline constexpr char kVibrationKey[] = "Vibration";
inline constexpr char kCameraTurnSpeedKey[] = "CameraTurnSpeed";

class Settings : public SceneSystem {
public:
    /// Reads the store (the defaults without one) and sets the sound's groups.
    void OnAttach() override;

    const SettingValues& values() const { return values_; }

    /// Each takes effect at once and is stored at once unless `store` is false (a slider being
    /// dragged: Store() keeps it once the finger lifts). Values are kept within their ranges.
    void SetMusicVolume(float volume, bool store = true);
    void SetEffectsVolume(float volume, bool store = true);
    void SetMuted(bool muted);
    void SetVibration(bool on);
    void SetCameraTurnSpeed(float speed, bool store = true);
    /// Stores every value set since it was last stored (nothing when none was).
    void Store();

    /// True when the device has a motor to vibrate (the vibration switch is offered).
    bool vibrationAvailable() const;
    /// Asks for a pulse of `seconds` when vibration is on.
    void Pulse(float seconds);

    /// Reads the settings again from the store.
    void Reload();
    /// Takes what another game sharing the store saved (a second tab, another window), unless
    /// this one has a change still to store.
    void BeginFrame() override;

private:
    void Apply();
    void Keep(const char* key, float value);

    SettingValues values_;
    SettingValues stored_;      // as last read or stored
    uint64_t changesSeen_ = 0;  // the store's count of other games' saves, as last taken
};

/// On a template whose copy marks a moment the player should feel (a defender's fall, a pour of
/// oil): one pulse as the copy comes into the scene, where vibration is on.
class PulseOnArrival final : public Component {
public:
    HK_COMPONENT(PulseOnArrival)
    explicit PulseOnArrival(float pulseSeconds = 0.03f) : seconds(pulseSeconds) {}
    float seconds;

    void Start() override;
    void Describe(Fields& f) override;
};

/// The settings stored in `prefs` (the defaults for a missing key or no store), with one line
/// for each value that cannot be used (reported once per key and value in a run).
SettingValues ReadSettings(const Preferences* prefs);

/// The camera-turn speed a slider's position (0 to 1) stands for, evenly on a log scale, 1 in the
/// middle; and back.
float TurnSpeedAt(float sliderValue);
float SliderValueOfTurnSpeed(float speed);

/// "1.0×", as the panel shows a turn speed.
std::string TurnSpeedText(float speed);
/// "80%", as the panel shows a volume.
std::string VolumeText(float volume);

}  // namespace hk::common
