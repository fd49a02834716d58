#pragma once
// The ways into the pause panel besides its button, and what the panel offers then:
//   - a tap on the advert during a running match pauses it and asks "Open the zombie defence?"
//     (Resume, or open it: the match is kept as it stands until the player comes back);
//   - the platform's Back closes the settings if they are open, else pauses a running match (an
//     open upgrades panel gives way to it), and from the pause, instructions or game-over panel
//     goes back to the menu; at the menu Back is the platform's own;
//   - coming back from the advertised mode finds the plain pause panel.
// The plain panel offers Resume, Settings and Menu; asking, Open stands in Menu's place.

#include <string>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Animator;
class UiRect;
class UiText;
}  // namespace hk

namespace hk::common {
class SettingsPanel;
}  // namespace hk::common

namespace hk::siege {

class PrincessGameController;
class PrincessUIController;

class MatchPause final : public Component {
public:
    HK_COMPONENT(MatchPause)
    MatchPause();

    Ref<PrincessUIController> hud;
    Ref<PrincessGameController> controller;
    Ref<Animator> gates;                  // the menu's: closed or closing while the menu shows
    Ref<UiText> title;                    // the pause panel's
    NodeHandle openButton;                // opens the advertised mode: shown only with the question
    NodeHandle menuButton;                // back to the menu: shown only on the plain panel
    Ref<common::SettingsPanel> settings;  // opened from the menu or the pause panel
    std::string pausedTitle = "Paused";
    std::string questionTitle = "Open the zombie defence?";

    /// A tap on the advert: true when it pauses a running match and asks first; false when the
    /// clock is stopped already (a panel or the menu is up), so the advert may open at once.
    bool TakeAdvertTap();
    /// The pause panel as the pause button shows it.
    void ShowPlain();
    /// True while the panel is up asking about the advertised mode.
    bool asking() const;

    /// Presses of Back this moment has a use for: 2 in play, 1 behind a panel that leads to the
    /// menu, 0 at the menu; one more while the settings are open.
    int BackSteps() const;
    /// One press of Back.
    void Back();

    void Describe(Fields& f) override;

private:
    void SetAsking(bool asking);
    int StepsBeneathSettings() const;
    bool AtMenu() const;
    bool Showing(const Ref<UiRect>& panel) const;

    bool asking_ = false;
};

}  // namespace hk::siege
