#pragma once
// The zombie defence's pause, like the siege's: the pause button stops the clock behind a panel
// that offers Resume, Settings and a way back to the siege. A hidden page pauses a running match
// the way the button would, and the platform's Back closes the settings if they are open, else
// pauses the match, then from the panel goes back to the siege.

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class UiRect;
}  // namespace hk

namespace hk::common {
class SettingsPanel;
}  // namespace hk::common

namespace hk::zombies {

class MatchPause final : public Component {
public:
    HK_COMPONENT(MatchPause)
    MatchPause();

    ComponentHandle gameController;  // its "PauseGame" and "UnpauseGame" set the clock
    Ref<UiRect> pausePanel;
    Ref<common::SettingsPanel> settings;  // opened from the HUD or from the pause panel

    /// Shows the panel and stops the clock.
    void ShowPause();
    /// Hides the panel and runs the clock.
    void HidePause();
    /// Back to the siege: the match kept there if there is one, else a new one.
    void BackToSiege();

    /// Presses of Back this moment has a use for: 2 in play, 1 behind the pause panel, one more
    /// while the settings are open.
    int BackSteps() const;
    /// One press of Back: the settings closed, the match paused, or from the pause back to the
    /// siege.
    void Back();

    void Describe(Fields& f) override;

private:
    bool PanelShown() const;
};

}  // namespace hk::zombies
