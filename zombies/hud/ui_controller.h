#pragma once
// The zombie-defence overlay: the build panel beside a selected empty placement, the upgrade
// panel beside a selected turret, and the wave and credit labels. It decides nothing: the match
// controller calls it every frame with the selection's viewport point and the credits.
//
// Panel layout it relies on: the build panel has the buttons "BuildMachineGunButton",
// "BuildCannonButton" and "BuildRailgunButton", each with its price label as child 1; the upgrade
// panel has "UpgradeTurretButton" (caption label child 0, cost label child 1) and
// "RemoveTurretButton" (refund label child 1).

#include <glm/glm.hpp>
#include <optional>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "zombies/match/match_hud.h"

namespace hk {
class UiRect;
class UiText;
}  // namespace hk

namespace hk::zombies {

class UIController : public MatchHud {
public:
    HK_COMPONENT(UIController)

    // ---- Fields (in the order the game lists them) ----
    Ref<UiRect> turretBuildPanel;
    Ref<UiRect> turretUpgradePanel;
    Ref<UiText> waveText;
    Ref<UiText> creditsText;

    // ---- Operations ----
    /// Puts the build panel's pivot on the viewport point, colours the prices, shows the panel.
    void DisplayTurretBuildPanel(glm::vec2 position, int creditsAmount) override;
    void HideTurretBuildPanel() override;
    /// Puts the upgrade panel on the viewport point, fills in the turret's cost, refund and
    /// caption, shows the panel.
    void DisplayTurretUpgradePanel(glm::vec2 position, int creditsAmount,
                                   NodeHandle selectedTurret) override;
    void HideTurretUpgradePanel() override;
    /// "Wave : " and the number.
    void UpdateWaveNumber(int waveNumber) override;
    /// "Credits : " and the number.
    void UpdateCreditsAmount(int creditsAmount) override;

    void Describe(Fields& f) override;

private:
    std::optional<int> shownCredits_;  // as last shown: a drop is a purchase
};

}  // namespace hk::zombies
