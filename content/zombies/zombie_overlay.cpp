/*
 * Builds the zombie scene's screen controls as a tree of nodes under one canvas. Small helpers
 * make the nodes and place them by anchors, so the main function mostly lists what goes where.
 * Most buttons call an operation on the game controller by name, while the siege button runs a
 * function that switches scene. The UIController returned at the end holds the two corner texts
 * and the two turret panels, which start hidden.
 */
#include "content/zombies/zombie_overlay.h"

#include <string>
#include <utility>

#include "content/zombies/zombies_tuning.h"
#include "platform/core/scene.h"
#include "platform/core/scene_switch.h"
#include "platform/ui/overlay.h"
#include "zombies/ui_controller.h"

namespace hk {

namespace zt = zombies_tuning;

namespace {

// The rectangle returned belongs to the new node, so callers reach that node through it to add an
// image, a text or a button.
UiRect& Element(Scene& scene, std::string name, NodeHandle parent) {
    NodeHandle n = scene.CreateNode(std::move(name), parent);
    return *n->AddComponent<UiRect>();
}

/// A label covering the part of its parent between the horizontal fractions from and to.
UiText& Label(Scene& scene, std::string name, NodeHandle parent, float from, float to,
              std::string text, TextAlignment alignment) {
    UiRect& rect = Element(scene, std::move(name), parent);
    rect.anchorMin = glm::vec2(from, 0.0f);
    rect.anchorMax = glm::vec2(to, 1.0f);
    // The anchors already stretch the label, so the size is a difference from that span: a margin
    // of 4 would make it 8 narrower, 4 at each side with a centred pivot.
    rect.sizeDelta = glm::vec2(-2.0f * zt::kButtonTextMargin, 0.0f);
    auto* label = rect.node().AddComponent<UiText>();
    label->text = std::move(text);
    label->fontSize = zt::kButtonFontSize;
    label->alignment = alignment;
    return *label;
}

/// A button in row `row` of a panel, with a caption (child 0) and a number (child 1).
void PanelButton(Scene& scene, std::string name, NodeHandle panel, int row, std::string caption,
                 std::string number, ComponentHandle controller, std::string operation) {
    UiRect& rect = Element(scene, std::move(name), panel);
    rect.anchorMin = rect.anchorMax = glm::vec2(0.5f, 1.0f);
    rect.pivot = glm::vec2(0.5f, 1.0f);
    rect.sizeDelta = zt::kPanelButtonSize;
    // Offsets are negative because they run down from the panel's top edge. With a height of 40
    // and a gap of 10, rows 0, 1 and 2 would start at -10, -60 and -110, so three rows need a
    // panel 160 high.
    rect.anchoredPosition = glm::vec2(
        0.0f, -zt::kPanelGap - static_cast<float>(row) * (zt::kPanelButtonSize.y + zt::kPanelGap));
    NodeHandle n = rect.nodeHandle();
    n->AddComponent<UiImage>()->color = zt::kButtonColor;
    // The operation is given as text, so a misspelt name gets past the compiler.
    n->AddComponent<UiButton>()->AddOnClick(controller, std::move(operation));
    // Caption before amount: this order gives the child numbers stated above.
    Label(scene, "Caption", n, 0.0f, zt::kCaptionShare, std::move(caption),
          TextAlignment::MiddleLeft);
    Label(scene, "Amount", n, zt::kCaptionShare, 1.0f, std::move(number),
          TextAlignment::MiddleRight);
}

Ref<UiRect> Panel(Scene& scene, std::string name, NodeHandle overlay, glm::vec2 size) {
    UiRect& rect = Element(scene, std::move(name), overlay);
    rect.pivot = zt::kPanelPivot;
    rect.sizeDelta = size;
    // Beside its placement, on whichever side has room, and never past the screen's edges.
    rect.keepInSafeArea = true;
    rect.flipToFit = true;
    rect.node().AddComponent<UiImage>()->color = zt::kPanelColor;
    rect.node().SetActive(false);
    return Ref<UiRect>(&rect);
}

Ref<UiText> CornerLabel(Scene& scene, std::string name, NodeHandle overlay, glm::vec2 corner,
                        std::string text, TextAlignment alignment) {
    UiRect& rect = Element(scene, std::move(name), overlay);
    // Anchor and pivot are the same point, so the label's own corner sits on the matching corner
    // of the canvas and the label grows inwards.
    rect.anchorMin = rect.anchorMax = rect.pivot = corner;
    const glm::vec2 inset = zt::kCornerLabelInset;
    // The inset moves the label inwards from a left or right corner, but always downwards, so it
    // suits the top corners only: (1, 1) gives (-x, -y).
    rect.anchoredPosition = glm::vec2(corner.x > 0.5f ? -inset.x : inset.x, -inset.y);
    rect.sizeDelta = zt::kCornerLabelSize;
    rect.keepInSafeArea = true;
    auto* label = rect.node().AddComponent<UiText>();
    label->text = std::move(text);
    label->fontSize = zt::kLabelFontSize;
    label->color = zt::kCornerLabelColor;
    label->alignment = alignment;
    return Ref<UiText>(label);
}

}  // namespace

UIController* BuildZombieOverlay(Scene& scene, ComponentHandle gameController) {
    // KillPayLabel finds this node by its name, so the two must change together.
    NodeHandle overlay = scene.CreateNode("Overlay");
    UiCanvas* canvas = overlay->AddComponent<UiCanvas>();
    canvas->scaleMode = UiScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = zt::kReferenceResolution;
    canvas->matchWidthOrHeight = zt::kMatchWidthOrHeight;
    canvas->minUnitPoints = zt::kMinUnitPoints;
    auto* ui = overlay->AddComponent<UIController>();

    ui->waveText = CornerLabel(scene, "WaveText", overlay, glm::vec2(0.0f, 1.0f), "Wave : 0",
                               TextAlignment::UpperLeft);
    ui->creditsText = CornerLabel(scene, "CreditsText", overlay, glm::vec2(1.0f, 1.0f),
                                  "Credits : 0", TextAlignment::UpperRight);

    UiRect& quit = Element(scene, "QuitButton", overlay);
    quit.anchorMin = quit.anchorMax = quit.pivot = glm::vec2(1.0f, 0.0f);
    quit.anchoredPosition = glm::vec2(-zt::kQuitButtonInset, zt::kQuitButtonInset);
    quit.sizeDelta = zt::kQuitButtonSize;
    quit.keepInSafeArea = true;
    quit.node().AddComponent<UiImage>()->color = zt::kButtonColor;
    quit.node().AddComponent<UiButton>()->AddOnClick(gameController, "Quit");
    Label(scene, "Caption", quit.nodeHandle(), 0.0f, 1.0f, "Quit", TextAlignment::MiddleCenter);

    // Back to the main game: the host opens the siege in this scene's place.
    UiRect& back = Element(scene, "SiegeButton", overlay);
    back.anchorMin = back.anchorMax = back.pivot = glm::vec2(0.0f, 0.0f);
    back.anchoredPosition = glm::vec2(zt::kQuitButtonInset, zt::kQuitButtonInset);
    back.sizeDelta = zt::kQuitButtonSize;
    back.keepInSafeArea = true;
    back.node().AddComponent<UiImage>()->color = zt::kButtonColor;
    // The scene is captured by reference, so it must outlive this button.
    back.node().AddComponent<UiButton>()->AddOnClick(
        [&scene] { scene.Get<SceneSwitch>().Open("siege"); });
    Label(scene, "Caption", back.nodeHandle(), 0.0f, 1.0f, "Siege", TextAlignment::MiddleCenter);

    ui->turretBuildPanel = Panel(scene, "TurretBuildPanel", overlay, zt::kBuildPanelSize);
    const NodeHandle build = ui->turretBuildPanel->nodeHandle();
    // The amounts are plain text here and are not read from the turrets' prices, so a price change
    // needs the same change in these lines.
    PanelButton(scene, "BuildMachineGunButton", build, 0, "Machine gun", "50", gameController,
                "SpawnMachineGun");
    PanelButton(scene, "BuildCannonButton", build, 1, "Cannon", "75", gameController,
                "SpawnCannon");
    PanelButton(scene, "BuildRailgunButton", build, 2, "Railgun", "100", gameController,
                "SpawnRailgun");

    ui->turretUpgradePanel = Panel(scene, "TurretUpgradePanel", overlay, zt::kUpgradePanelSize);
    const NodeHandle upgrade = ui->turretUpgradePanel->nodeHandle();
    PanelButton(scene, "UpgradeTurretButton", upgrade, 0, "Upgrade turret", "", gameController,
                "UpgradeTurret");
    PanelButton(scene, "RemoveTurretButton", upgrade, 1, "Sell turret", "", gameController,
                "RemoveTurret");
    return ui;
}

}  // namespace hk
