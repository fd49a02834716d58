/*
 * Decides what a tap on the advert and a press of Back do, from which panels are showing and
 * whether the menu's gates are shut. It keeps one flag, asking_, and SetAsking changes it together
 * with the title and the two buttons, so the pause panel's wording and choices agree. BackSteps
 * and Back share StepsBeneathSettings, so the count and the action follow the same reading of the
 * panels.
 */
#include "siege/hud/match_pause.h"

#include "common/settings/settings_panel.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/ui/animator.h"
#include "platform/ui/overlay.h"
#include "siege/hud/princess_ui_controller.h"
#include "siege/match/princess_game_controller.h"

namespace hk::siege {

MatchPause::MatchPause() {
    Bind("ShowPlain", [this] { ShowPlain(); });
}

bool MatchPause::TakeAdvertTap() {
    PrincessGameController* match = controller.get();
    PrincessUIController* panels = hud.get();
    if (!match || !panels || match->clockStopped()) return false;
    SetAsking(true);
    panels->ShowPause();
    return true;
}

void MatchPause::ShowPlain() {
    SetAsking(false);
}

bool MatchPause::asking() const {
    const PrincessUIController* panels = hud.get();
    // asking_ can outlive the panel, since hiding it does not clear the flag, so the panel is
    // checked too.
    return asking_ && panels && Showing(panels->pausePanel);
}

void MatchPause::SetAsking(bool asking) {
    asking_ = asking;
    if (UiText* t = title.get()) t->text = asking ? questionTitle : pausedTitle;
    if (Node* n = openButton.get()) n->SetActive(asking);
    if (Node* n = menuButton.get()) n->SetActive(!asking);
}

bool MatchPause::Showing(const Ref<UiRect>& panel) const {
    const UiRect* r = panel.get();
    return r && r->node().activeInHierarchy();
}

// Missing gates count as the menu, which leaves Back unused here.
bool MatchPause::AtMenu() const {
    const Animator* a = gates.get();
    return !a || a->IsInState("Closed") || a->IsInState("Closing");
}

int MatchPause::BackSteps() const {
    const common::SettingsPanel* open = settings.get();
    return StepsBeneathSettings() + (open && open->shown() ? 1 : 0);
}

int MatchPause::StepsBeneathSettings() const {
    const PrincessUIController* panels = hud.get();
    if (!panels || AtMenu()) return 0;
    if (Showing(panels->pausePanel) || Showing(panels->gameOverPanel) ||
        Showing(panels->instructionsPanel)) {
        return 1;
    }
    // In play or on the upgrades panel, one press pauses and the next goes to the menu.
    return 2;
}

void MatchPause::Back() {
    if (common::SettingsPanel* open = settings.get(); open && open->shown()) {
        open->Hide();
        return;
    }
    PrincessUIController* panels = hud.get();
    PrincessGameController* match = controller.get();
    const int steps = StepsBeneathSettings();
    if (!panels || !match || steps == 0) return;
    if (steps == 1) {
        match->BackToMenu();
        return;
    }
    // HideUpgrades restarts the clock, so it has to come before ShowPause, which stops it again.
    if (Showing(panels->upgradesPanel)) panels->HideUpgrades();
    ShowPlain();
    panels->ShowPause();
}

void MatchPause::Describe(Fields& f) {
    f("hud", hud);
    f("controller", controller);
    f("gates", gates);
    f("title", title);
    f("openButton", openButton);
    f("menuButton", menuButton);
    f("settings", settings);
    f("asking", asking_);
}

}  // namespace hk::siege
