#include "zombies/hud/match_pause.h"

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

int MatchPause::BackSteps() const {
    return PanelShown() ? 1 : 2;
}

void MatchPause::Back() {
    if (PanelShown()) {
        BackToSiege();
    } else {
        ShowPause();
    }
}

void MatchPause::Describe(Fields& f) {
    f("gameController", gameController);
    f("pausePanel", pausePanel);
}

}  // namespace hk::zombies
