/*
 * Fills and shows the match's two turret panels and its wave and credit labels. The caller passes
 * in the position, the credits and the selected turret; prices come from the turret cost
 * functions. Buttons are found by node name and their labels by child index, so the scene's layout
 * must keep both. A panel is filled before it is made active, and missing panels or labels are
 * passed over.
 */
#include "zombies/hud/ui_controller.h"

#include <string_view>

#include "common/settings/settings.h"
#include "platform/core/fields.h"
#include "platform/core/node.h"
#include "platform/core/text_format.h"
#include "platform/ui/overlay.h"
#include "zombies/scene/tuning.h"
#include "zombies/turrets/turret.h"
#include "zombies/turrets/turret_kind.h"

namespace hk::zombies {

namespace zt = tuning;

namespace {

constexpr glm::vec4 kCannotAfford{1.0f, 0.0f, 0.0f, 1.0f};
constexpr glm::vec4 kCanAfford{0.196f, 0.196f, 0.196f, 1.0f};

glm::vec4 PriceColor(int creditsAmount, int price) {
    // A price equal to the credits still counts as affordable: 50 credits against 50 stays grey,
    // 49 turns red.
    return creditsAmount < price ? kCannotAfford : kCanAfford;
}

Node* PanelChild(const UiRect& panel, std::string_view name) {
    return panel.node().FindChild(name).get();
}

/// The text label at child `index` of a panel's button node, or nullptr.
UiText* LabelOf(Node* button, int index) {
    if (!button || index >= button->childCount()) return nullptr;
    Node* label = button->child(index).get();
    return label ? label->GetComponent<UiText>() : nullptr;
}

// Child 1 of a build button is its price label; only the colour changes here, not the text.
void ColourPrice(const UiRect& panel, std::string_view button, int creditsAmount, int price) {
    if (UiText* label = LabelOf(PanelChild(panel, button), 1)) {
        label->color = PriceColor(creditsAmount, price);
    }
}

/// Sets both anchors on the point with no offset: the pivot lands there.
void Place(UiRect& panel, glm::vec2 viewportPoint) {
    panel.AnchorAt(viewportPoint);
}

}  // namespace

// The colours are worked out when the panel is shown, from the credits passed in; later changes of
// credits don't reach an open panel through this class.
void UIController::DisplayTurretBuildPanel(glm::vec2 position, int creditsAmount) {
    UiRect* panel = turretBuildPanel.get();
    if (!panel) return;
    Place(*panel, position);
    ColourPrice(*panel, "BuildMachineGunButton", creditsAmount, BuildCost(TurretKind::MachineGun));
    ColourPrice(*panel, "BuildCannonButton", creditsAmount, BuildCost(TurretKind::Cannon));
    ColourPrice(*panel, "BuildRailgunButton", creditsAmount, BuildCost(TurretKind::Railgun));
    panel->node().SetActive(true);
}

void UIController::HideTurretBuildPanel() {
    if (UiRect* panel = turretBuildPanel.get()) panel->node().SetActive(false);
}

// Shows the selected turret's upgrade price and refund. The kind is read from the node's name and
// the level from its Turret component, so a turret node needs both.
void UIController::DisplayTurretUpgradePanel(glm::vec2 position, int creditsAmount,
                                             NodeHandle selectedTurret) {
    UiRect* panel = turretUpgradePanel.get();
    if (!panel) return;
    Place(*panel, position);

    Node* turretNode = selectedTurret.get();
    const Turret* turret = turretNode ? turretNode->GetComponent<Turret>() : nullptr;
    const int level = turret ? turret->upgradeLevel : 0;
    const TurretKind kind = turretNode ? TurretKindOf(turretNode->name) : TurretKind::None;

    Node* upgradeNode = PanelChild(*panel, "UpgradeTurretButton");
    UiButton* upgradeButton = upgradeNode ? upgradeNode->GetComponent<UiButton>() : nullptr;
    UiText* caption = LabelOf(upgradeNode, 0);
    UiText* cost = LabelOf(upgradeNode, 1);
    UiText* refund = LabelOf(PanelChild(*panel, "RemoveTurretButton"), 1);

    // At the top level the button is disabled and its price hidden, while the refund is still
    // updated. Both are set either way, since the same panel serves one turret after another.
    const bool canRise = level < kMaxUpgradeLevel;
    if (upgradeButton) upgradeButton->enabled = canRise;
    if (cost) cost->enabled = canRise;
    if (caption) caption->text = canRise ? "Upgrade turret" : "Max upgrade Reached";
    // Without a known kind there is nothing to price, so the refund and cost keep their earlier
    // text.
    if (kind != TurretKind::None) {
        if (refund) refund->text = FormatInt(Refund(kind, level));
        if (canRise && cost) {
            const int price = UpgradeCost(kind, level);
            cost->text = FormatInt(price);
            cost->color = PriceColor(creditsAmount, price);
        }
    }
    panel->node().SetActive(true);
}

void UIController::HideTurretUpgradePanel() {
    if (UiRect* panel = turretUpgradePanel.get()) panel->node().SetActive(false);
}

void UIController::UpdateWaveNumber(int waveNumber) {
    if (UiText* label = waveText.get()) label->text = "Wave : " + FormatInt(waveNumber);
}

void UIController::UpdateCreditsAmount(int creditsAmount) {
    if (UiText* label = creditsText.get()) label->text = "Credits : " + FormatInt(creditsAmount);
    // Credits go down only when something is bought: a tick in the hand.
    if (shownCredits_ && creditsAmount < *shownCredits_)
        scene().Get<common::Settings>().Pulse(zt::kPurchasePulse);
    // Remembered even without a label. It starts out empty, so the first amount never pulses;
    // after that 100 to 60 does, and 60 to 80 doesn't.
    shownCredits_ = creditsAmount;
}

void UIController::Describe(Fields& f) {
    f("turretBuildPanel", turretBuildPanel);
    f("turretUpgradePanel", turretUpgradePanel);
    f("waveText", waveText);
    f("creditsText", creditsText);
}

}  // namespace hk::zombies
