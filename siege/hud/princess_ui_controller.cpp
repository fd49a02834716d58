#include "siege/hud/princess_ui_controller.h"

#include "platform/animator.h"
#include "platform/fields.h"
#include "platform/math.h"
#include "platform/overlay.h"
#include "platform/preferences.h"
#include "platform/scene.h"
#include "platform/text_format.h"
#include "siege/match/princess_game_controller.h"

namespace hk {

namespace {
constexpr float kFullOilCharge = 10.0f;
constexpr char kBestTimeKey[] = "BestTime";

template <class T>
void SetActiveOf(const Ref<T>& element, bool active) {
    if (T* e = element.get()) e->node().SetActive(active);
}
}  // namespace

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
    targets.clear();
}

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

}  // namespace hk
