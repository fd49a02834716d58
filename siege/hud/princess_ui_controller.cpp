/*
 * Carries out the HUD's orders: panels go up and down with the clock stopped or restarted,
 * counters are written, and overlay elements are placed over points in the scene. The panel
 * operations go through gameController and the counters write straight to their labels, so those
 * references have to be set first; the panels and the marker parts may be absent. Marker state
 * lives in targets, which UpdateTargetsPositionsOnScreen grows and shrinks to the number of marked
 * spiders and Reset empties.
 */
#include "siege/hud/princess_ui_controller.h"

#include <algorithm>

#include "platform/core/fields.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/services/preferences.h"
#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/overlay.h"
#include "siege/match/princess_game_controller.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

namespace {
// In the unit of the timeElapsed passed to UpdateBoilingOilButton; a charge at or above this is
// full.
constexpr float kFullOilCharge = 10.0f;
constexpr char kBestTimeKey[] = "BestTime";
constexpr float kTouchMarkSeconds = 0.2f;
// A marker's alpha runs from 1 on the face towards the camera down to 0.25 behind the tower.
constexpr float kMarkerFade = 0.375f;

// Skips a reference that yields no element, so a scene may leave such elements out.
template <class T>
void SetActiveOf(const Ref<T>& element, bool active) {
    if (T* e = element.get()) e->node().SetActive(active);
}
}  // namespace

// The strings are what the buttons look up, so renaming one cuts off the buttons that use it; the
// methods behind them can be renamed freely.
PrincessUIController::PrincessUIController() {
    // The overlay's buttons call the panel operations by name.
    Bind("ShowInstructions", [this] { ShowInstructions(); });
    Bind("HideInstructions", [this] { HideInstructions(); });
    Bind("ShowGameOver", [this] { ShowGameOver(); });
    Bind("HideGameOver", [this] { HideGameOver(); });
    Bind("ShowPause", [this] { ShowPause(); });
    Bind("HidePause", [this] { HidePause(); });
    Bind("ShowUpgrades", [this] { ShowUpgrades(); });
    Bind("HideUpgrades", [this] { HideUpgrades(); });
    Bind("ShowGameMenu", [this] { ShowGameMenu(); });
    Bind("HideGameMenu", [this] { HideGameMenu(); });
}

// ---- Panels ----

void PrincessUIController::Start() {
    // Drops the references without destroying nodes; Reset is the one that destroys the markers.
    targets.clear();
}

// Does nothing when the menu or its animator is absent; the callers still change the clock.
void PrincessUIController::FireMenuTrigger(const char* trigger) {
    if (UiRect* menu = gameMenuPanel.get()) {
        if (Animator* animator = menu->node().GetComponent<Animator>())
            animator->SetTrigger(trigger);
    }
}

void PrincessUIController::ShowInstructions() {
    SetActiveOf(instructionsPanel, true);
    gameController->PauseGame();
}

// No count of open panels is kept: hiding one restarts the clock even if another is still up. To
// swap panels, hide the old one before showing the new.
void PrincessUIController::HideInstructions() {
    SetActiveOf(instructionsPanel, false);
    gameController->UnpauseGame();
}

void PrincessUIController::ShowGameOver() {
    SetActiveOf(gameOverPanel, true);
    gameController->PauseGame();
}

void PrincessUIController::HideGameOver() {
    SetActiveOf(gameOverPanel, false);
    gameController->UnpauseGame();
}

void PrincessUIController::ShowPause() {
    SetActiveOf(pausePanel, true);
    gameController->PauseGame();
}

void PrincessUIController::HidePause() {
    SetActiveOf(pausePanel, false);
    gameController->UnpauseGame();
}

void PrincessUIController::ShowUpgrades() {
    SetActiveOf(upgradesPanel, true);
    gameController->PauseGame();
}

void PrincessUIController::HideUpgrades() {
    SetActiveOf(upgradesPanel, false);
    gameController->UnpauseGame();
}

void PrincessUIController::ShowGameMenu() {
    // The gates close over the match, never over a panel of it: left under them, a panel's
    // buttons would take taps while the gates close ("Play again" would start a match behind the
    // closed menu) and a bot would go on reading it as up. Start resets the match anyway.
    for (const Ref<UiRect>* panel :
         {&instructionsPanel, &gameOverPanel, &pausePanel, &upgradesPanel}) {
        // Switched off directly: the Hide operations would each restart the clock that is stopped
        // below.
        SetActiveOf(*panel, false);
    }
    FireMenuTrigger("CloseGates");
    gameController->PauseGame();
}

void PrincessUIController::HideGameMenu() {
    FireMenuTrigger("OpenGates");
    gameController->UnpauseGame();
}

void PrincessUIController::ShowWarning() {
    SetActiveOf(warningBorder, true);
}

void PrincessUIController::HideWarning() {
    SetActiveOf(warningBorder, false);
}

// ---- Counters ----

void PrincessUIController::UpdateGoldAmount(int goldAmount) {
    goldText->text = FormatInt(goldAmount);
}

void PrincessUIController::UpdateTimeAmount(float time) {
    timeText->text = ClockText(time);
}

void PrincessUIController::UpdateBestTimeAmount() {
    const Preferences* prefs = scene().preferences();
    const bool stored = prefs && prefs->HasKey(kBestTimeKey);
    const float best = stored ? prefs->GetFloat(kBestTimeKey) : 0.0f;
    // A missing key and a stored 0 both hide the labels rather than show 0:00.
    if (!stored || best == 0.0f) {
        SetActiveOf(bestTimeText, false);
        SetActiveOf(bestTimeNameText, false);
        return;
    }
    SetActiveOf(bestTimeText, true);
    SetActiveOf(bestTimeNameText, true);
    bestTimeText->text = ClockText(best);
}

void PrincessUIController::UpdateFearSlider(float fearAmount) {
    fearSlider->value = fearAmount;
}

// Passing 0, 4 and then 10 disables the button, leaves it disabled at a fill of 0.4, then enables
// it at a full 1. The test for empty is exact, so a small charge such as 0.01 does not disable it.
void PrincessUIController::UpdateBoilingOilButton(float timeElapsed) {
    UiButton& button = *boilingOilButton;
    Node* fill = button.node().child(0).get();
    UiImage* image = fill ? fill->GetComponent<UiImage>() : nullptr;
    // Between empty and full the button keeps whatever state it had.
    if (timeElapsed >= kFullOilCharge) {
        button.interactable = true;
    } else if (timeElapsed == 0.0f) {
        button.interactable = false;
    }
    if (image) image->fillAmount = Clamp01(timeElapsed / kFullOilCharge);
}

// Hiding the game-over and pause panels also restarts the clock. The instructions and upgrades
// panels are not touched here.
void PrincessUIController::Reset() {
    UpdateBoilingOilButton(kFullOilCharge);
    fearSlider->value = 0.0f;
    UpdateBestTimeAmount();
    HideGameOver();
    HideWarning();
    HidePause();
    for (const Ref<UiRect>& marker : targets) {
        if (UiRect* rect = marker.get()) scene().Destroy(rect->nodeHandle());
    }
    targets.clear();
}

// ---- On-screen markers ----

void PrincessUIController::UpdateTargetsPositionsOnScreen() {
    Camera* cam = Camera::main(scene());
    if (!cam) return;
    const Node& camNode = cam->node();
    // Flattened to the ground plane, so the camera's tilt does not change how far round the tower
    // a spider counts as being.
    const glm::vec3 look = Normalized(camNode.forward() * glm::vec3(1.0f, 0.0f, 1.0f));

    // Markers are reused from the front, so a marker stands for a place in this order, not for
    // one spider. A spider node already gone has no place to mark.
    std::vector<Node*> spiders;
    if (PrincessGameController* controller = gameController.get()) {
        for (const std::vector<NodeHandle>& side : controller->targets) {
            for (const NodeHandle& spider : side) {
                if (Node* n = spider.get()) spiders.push_back(n);
            }
        }
    }
    const size_t n = spiders.size();
    const size_t m = targets.size();

    auto place = [&](UiRect& marker, const Node& spider) {
        const glm::vec3 p = SpiderAimPoint(spider);
        const glm::vec3 v = cam->WorldToViewportPoint(p);
        marker.AnchorAt(glm::vec2(v.x, v.y));
        // Measured from the world's vertical axis, so the fade fits a tower standing at x = 0, z =
        // 0.
        const glm::vec3 out = Normalized(glm::vec3(p.x, 0.0f, p.z));
        const float d = glm::dot(out, look);
        if (UiImage* image = marker.node().GetComponent<UiImage>()) {
            // d is -1 on the near side, 0 at the flanks and 1 on the far side, which gives alphas
            // of 1, 0.625 and 0.25.
            image->color = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f - kMarkerFade * (d + 1.0f));
        }
    };

    // With 5 markers and 3 spiders, the first 3 are moved and the last 2 destroyed; with 2 markers
    // and 4 spiders, 2 are moved and 2 created.
    for (size_t i = 0; i < std::min(n, m); ++i) {
        if (UiRect* marker = targets[i].get()) place(*marker, *spiders[i]);
    }
    if (m > n) {
        for (size_t i = n; i < m; ++i) {
            if (UiRect* marker = targets[i].get()) scene().Destroy(marker->nodeHandle());
        }
        targets.resize(n);
    }
    // Without a template or parent no marker is added, though existing ones are still moved.
    if (n > m && crosshairTemplate && informationPanel) {
        for (size_t i = m; i < n; ++i) {
            NodeHandle copy =
                scene().Instantiate(crosshairTemplate, informationPanel->nodeHandle());
            UiRect* marker = copy->GetComponent<UiRect>();
            if (!marker) {
                LogError("crosshair template \"" + crosshairTemplate->name +
                         "\" has no UiRect on its root; add one so markers can be placed");
                // The unusable copy is removed before leaving, or each further call would leave
                // another one under the panel.
                scene().Destroy(copy);
                return;
            }
            targets.emplace_back(marker);
            place(*marker, *spiders[i]);
        }
    }
}

void PrincessUIController::DisplayUpgradeButtonsAtCoordinates(glm::vec2 coordinates) {
    if (UiRect* group = upgradeButtonsTransform.get()) {
        group->AnchorAt(coordinates);
        group->node().SetActive(true);
    }
}

void PrincessUIController::HideUpgradeButtons() {
    if (UiRect* group = upgradeButtonsTransform.get()) {
        group->AnchorAt(glm::vec2(0.0f));
        group->node().SetActive(false);
    }
}

void PrincessUIController::MoveBoilingOilButton(glm::vec3 newPosition) {
    UiButton* button = boilingOilButton.get();
    UiRect* rect = button ? button->node().GetComponent<UiRect>() : nullptr;
    if (rect) rect->SetWorldPosition(newPosition);
}

void PrincessUIController::AddTouchAtCoordinates(glm::vec2 coordinates) {
    if (!uiTouchTemplate) return;
    // The quaternion is given as w, x, y, z, so this is no rotation. The mark hangs under this
    // node and the delayed Destroy removes it, so no list of marks is kept.
    NodeHandle mark = scene().Instantiate(uiTouchTemplate, glm::vec3(0.0f),
                                          glm::quat(1.0f, 0.0f, 0.0f, 0.0f), nodeHandle());
    if (UiRect* rect = mark->GetComponent<UiRect>()) rect->AnchorAt(coordinates);
    scene().Destroy(mark, kTouchMarkSeconds);
}

void PrincessUIController::Describe(Fields& f) {
    f("boilingOilButton", boilingOilButton);
    f("upgradeButtonsTransform", upgradeButtonsTransform);
    f("instructionsPanel", instructionsPanel);
    f("gameOverPanel", gameOverPanel);
    f("upgradesPanel", upgradesPanel);
    f("gameMenuPanel", gameMenuPanel);
    f("pausePanel", pausePanel);
    f("warningText", warningText);
    f("warningBorder", warningBorder);
    f("goldText", goldText);
    f("timeText", timeText);
    f("bestTimeText", bestTimeText);
    f("bestTimeNameText", bestTimeNameText);
    f("fearSlider", fearSlider);
    f("uiTouchTemplate", uiTouchTemplate);
    f("informationPanel", informationPanel);
    f("crosshairTemplate", crosshairTemplate);
    f("gameController", gameController);
    f("targets", targets);
}

}  // namespace hk::siege
