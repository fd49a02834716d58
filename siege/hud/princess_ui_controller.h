#pragma once
// The siege mode's heads-up display: shows and hides the panels (every panel but the warning
// frame also stops or restarts the clock through the match controller), writes the counters
// (gold, survival clock, best time, fear, boiling-oil charge) and puts everything back for a new
// match. It holds no rules: the numbers come from the match controller or the preferences store.
// It also pins overlay elements to the scene: a red crosshair over every marked spider, fading as
// the spider goes round behind the tower; the upgrade buttons beside the selected side; the oil
// button beside the face in view; and short-lived touch marks.

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"
#include "siege/match/match_hud.h"

namespace hk {
class UiButton;
class UiRect;
class UiSlider;
class UiText;
}  // namespace hk

namespace hk::siege {

class PrincessGameController;

class PrincessUIController : public MatchHud {
public:
    HK_COMPONENT(PrincessUIController)
    PrincessUIController();

    // ---- Fields (in the order the game lists them) ----
    Ref<UiButton> boilingOilButton;  // its first child carries the image that shows the charge
    Ref<UiRect> upgradeButtonsTransform;
    Ref<UiRect> instructionsPanel;
    Ref<UiRect> gameOverPanel;
    Ref<UiRect> upgradesPanel;
    Ref<UiRect> gameMenuPanel;  // its animator has the triggers "CloseGates" and "OpenGates"
    Ref<UiRect> pausePanel;
    Ref<UiText> warningText;  // held for the scene; nothing reads or writes it
    Ref<UiRect> warningBorder;
    Ref<UiText> goldText;
    Ref<UiText> timeText;
    Ref<UiText> bestTimeText;
    Ref<UiText> bestTimeNameText;  // shown and hidden with bestTimeText, never written
    Ref<UiSlider> fearSlider;
    TemplateRef uiTouchTemplate;
    Ref<UiRect> informationPanel;  // parent of the crosshair markers
    TemplateRef crosshairTemplate;
    Ref<PrincessGameController> gameController;

private:
    std::vector<Ref<UiRect>> targets;  // crosshair markers on screen

public:
    // ---- Panels ----
    /// Creates the empty marker list; every panel stays as the scene authors it.
    void Start() override;
    void ShowInstructions() override;
    void HideInstructions();
    void ShowGameOver() override;
    void HideGameOver();
    void ShowPause();
    void HidePause();
    void ShowUpgrades();
    void HideUpgrades();
    /// Takes the match's panels down, closes the menu's gates over the match and stops the clock.
    void ShowGameMenu() override;
    /// Opens the menu's gates and runs the clock.
    void HideGameMenu() override;
    /// Shows the warning frame (the clock is left alone).
    void ShowWarning() override;
    void HideWarning();

    // ---- Counters ----
    void UpdateGoldAmount(int goldAmount) override;
    /// The survival clock as minutes and two-digit seconds, the fraction dropped.
    void UpdateTimeAmount(float time) override;
    /// The stored best time, or both best-time labels hidden when there is none (or it is 0).
    void UpdateBestTimeAmount();
    void UpdateFearSlider(float fearAmount) override;
    /// Fills the oil button to timeElapsed / 10; usable again at 10, unusable at exactly 0.
    void UpdateBoilingOilButton(float timeElapsed) override;
    /// Back to the start of a match: full oil button, no fear, best time read again, game-over,
    /// warning and pause panels hidden (clock running), markers removed.
    void Reset() override;

    // ---- On-screen markers ----
    /// One crosshair per marked spider (sides 0 to 5, each in marking order), over the spider's
    /// aim point and more transparent the further round the tower it is.
    void UpdateTargetsPositionsOnScreen() override;
    /// Shows the upgrade buttons with their pivot on a viewport point (0 to 1 from bottom-left).
    void DisplayUpgradeButtonsAtCoordinates(glm::vec2 coordinates) override;
    /// Hides the upgrade buttons, their anchors back at (0, 0).
    void HideUpgradeButtons() override;
    /// Puts the oil button's pivot on a screen point in pixels; z is kept as the element's depth.
    void MoveBoilingOilButton(glm::vec3 newPosition) override;
    /// A touch mark at a viewport point for 0.2 scaled seconds.
    void AddTouchAtCoordinates(glm::vec2 coordinates);

    void Describe(Fields& f) override;

private:
    void FireMenuTrigger(const char* trigger);
};

}  // namespace hk::siege
