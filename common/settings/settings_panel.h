#pragma once
// The settings panel both modes open, from the menu and from the pause panel: a slider each for
// the music's and the effects' volumes and the camera-turn speed, switches for the mute and (on a
// device with a motor) vibration, and Back. It changes the scene's Settings as the player moves a
// control: a slider is heard at once and stored once the finger lifts, a switch at once.
//
// It lays itself out for the screen it is on, whenever it is open: a column of rows on an upright
// screen, two columns on a wide one (a phone on its side has room for three rows only), each row
// at most the look's width and as tall as a fingertip. What opens it and what happens around it
// (a clock stopped, a panel under it) is the mode's: onOpened and onClosed.

#include <functional>
#include <glm/glm.hpp>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Fields;
class UiButton;
class UiRect;
class UiSlider;
class UiText;
}  // namespace hk

namespace hk::common {

/// How a mode's panel looks, in its canvas's units.
struct SettingsPanelLook {
    glm::vec4 backdropColor{0.06f, 0.05f, 0.08f, 0.82f};  // over the whole screen
    glm::vec4 boardColor{0.0f};                           // behind the rows; clear for none
    glm::vec4 buttonColor{0.55f, 0.33f, 0.16f, 1.0f};
    glm::vec4 textColor{0.98f, 0.95f, 0.86f, 1.0f};
    glm::vec4 valueColor{1.0f, 0.82f, 0.3f, 1.0f};
    int titleFontSize = 60;
    int labelFontSize = 38;
    float titleHeight = 90.0f;
    float rowHeight = 110.0f;  // a fingertip at least, on every screen the mode shows
    float rowGap = 16.0f;
    float columnGap = 60.0f;
    float rowWidth = 760.0f;  // at most
    float padding = 24.0f;    // inside the board
    float margin = 30.0f;     // between the board and the safe area's edges
};

class SettingsPanel final : public Component {
public:
    HK_COMPONENT(SettingsPanel)
    SettingsPanel();

    // ---- Set by the builder ----
    SettingsPanelLook look;
    Ref<UiRect> panel;  // the backdrop: active while the panel is open
    Ref<UiRect> area;   // the safe area the board stands in
    Ref<UiRect> board;
    Ref<UiRect> title;
    std::vector<Ref<UiRect>> rows;  // in reading order; Back last
    Ref<UiRect> vibrationRow;       // left out where the device has no motor
    Ref<UiSlider> musicSlider;
    Ref<UiSlider> effectsSlider;
    Ref<UiSlider> turnSlider;
    Ref<UiText> musicValue;
    Ref<UiText> effectsValue;
    Ref<UiText> turnValue;
    Ref<UiText> muteValue;
    Ref<UiText> vibrationValue;
    Ref<UiButton> hintsButton;  // beside Back: pressable while some first-time hint is seen
    Ref<UiText> hintsValue;
    /// The mode's: called as the panel opens and after it has closed.
    std::function<void()> onOpened;
    std::function<void()> onClosed;

    /// Opens the panel over whatever is shown (bound as "ShowSettings").
    void Show();
    /// Stores what is still to store and closes (bound as "HideSettings").
    void Hide();
    bool shown() const;
    void ToggleMute();
    void ToggleVibration();
    /// Brings back every mode's first-time hints (common/hud/first_hints.h).
    void ShowHintsAgain();

    /// Lays the rows out for the screen now (the panel does so whenever it is open).
    void Layout();

    void Start() override;
    void Update() override;
    void Describe(Fields& f) override;

private:
    void Build();
    void Refresh();
    bool holding_ = false;  // a slider is being dragged: its value is stored when it lets go
};

/// Builds the panel under an overlay node that covers the screen, closed (its controls are made
/// the first time it opens). Everything else under
/// that node gives way to it while it is open (the panel it was opened from, the counters, the
/// play controls); an element named in `byChild` gives way by that child of it alone (the
/// menu's buttons, and not its gates).
SettingsPanel* BuildSettingsPanel(
    Scene& scene, NodeHandle parent, const SettingsPanelLook& look,
    std::initializer_list<std::pair<std::string_view, std::string_view>> byChild = {});

}  // namespace hk::common
