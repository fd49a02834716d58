/*
 * Switches the pause panel and the match's clock together, and maps Back onto them. The actions
 * are bound by name in the constructor, and the match is reached by name through Invoke, so the
 * names must match on both sides.
 */
#include "zombies/hud/match_pause.h"

#include "common/settings/settings_panel.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/core/scene_switch.h"
#include "platform/ui/overlay.h"

namespace hk::zombies {

MatchPause::MatchPause() {
    Bind("ShowPause", [this] { ShowPause(); });
    Bind("HidePause", [this] { HidePause(); });
    Bind("BackToSiege", [this] { BackToSiege(); });
}

void MatchPause::ShowPause() {
    if (UiRect* panel = pausePanel.get()) panel->node().SetActive(true);
    if (Component* match = gameController.get()) match->Invoke("PauseGame");
}

void MatchPause::HidePause() {
    if (UiRect* panel = pausePanel.get()) panel->node().SetActive(false);
    if (Component* match = gameController.get()) match->Invoke("UnpauseGame");
}

void MatchPause::BackToSiege() {
    scene().Get<SceneSwitch>().Return("siege");
}

bool MatchPause::PanelShown() const {
    const UiRect* panel = pausePanel.get();
    return panel && panel->node().activeInHierarchy();
}

// Must agree with Back: with the settings open during play it gives 3, for closing them, pausing
// and leaving.
int MatchPause::BackSteps() const {
    const common::SettingsPanel* open = settings.get();
    return (PanelShown() ? 1 : 2) + (open && open->shown() ? 1 : 0);
}

void MatchPause::Back() {
    // Settings come first because they can lie open over the pause panel, which must survive this
    // press.
    if (common::SettingsPanel* open = settings.get(); open && open->shown()) {
        open->Hide();
    } else if (PanelShown()) {
        BackToSiege();
    } else {
        ShowPause();
    }
}

void MatchPause::Describe(Fields& f) {
    f("gameController", gameController);
    f("pausePanel", pausePanel);
    f("settings", settings);
}

}  // namespace hk::zombies
