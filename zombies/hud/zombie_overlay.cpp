#include "zombies/hud/zombie_overlay.h"

#include <string>
#include <utility>

#include "platform/core/scene.h"
#include "platform/core/scene_switch.h"
#include "platform/core/text_format.h"
#include "platform/ui/overlay.h"
#include "zombies/hud/ui_controller.h"
#include "zombies/scene/tuning.h"
#include "zombies/turrets/turrets_controller.h"

namespace hk::zombies {

namespace zt = tuning;

namespace {

UiRect& Element(Scene& scene, std::string name, NodeHandle parent) {
    NodeHandle n = scene.CreateNode(std::move(name), parent);
    return *n->AddComponent<UiRect>();
}

/// An element anchored at a corner of its parent, inset from it.
UiRect& AtCorner(Scene& scene, std::string name, NodeHandle parent, glm::vec2 corner,
                 glm::vec2 size) {
    UiRect& rect = Element(scene, std::move(name), parent);
    rect.anchorMin = rect.anchorMax = rect.pivot = corner;
    rect.anchoredPosition = glm::vec2(corner.x > 0.5f ? -zt::kCornerInset.x : zt::kCornerInset.x,
                                      corner.y > 0.5f ? -zt::kCornerInset.y : zt::kCornerInset.y);
    rect.sizeDelta = size;
    return rect;
}

/// A number with at most two places, no trailing zeros ("2", "0.8").
std::string Trimmed(float value) {
    std::string text = FixedText(value, 2);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

UiText& Text(UiRect& rect, std::string text, int fontSize, TextAlignment alignment,
             glm::vec4 color = zt::kTextColor) {
    auto* label = rect.node().AddComponent<UiText>();
    label->text = std::move(text);
    label->fontSize = fontSize;
    label->alignment = alignment;
    label->color = color;
    return *label;
}

/// A wooden button in the siege's style.
UiButton& WoodenButton(UiRect& rect) {
    UiImage* image = rect.node().AddComponent<UiImage>();
    image->color = zt::kButtonColor;
    image->sprite = "button";
    return *rect.node().AddComponent<UiButton>();
}

/// A button in row `row` of a panel: its caption (child 0) on the left, and its price (child 1)
/// on a light tag at the right end, where the panel colours it. With a detail (child 2), the
/// button is taller and the detail runs along its foot under the two.
void PanelButton(Scene& scene, std::string name, NodeHandle panel, int row, std::string caption,
                 std::string price, ComponentHandle controller, std::string operation,
                 std::string detail = "") {
    const bool detailed = !detail.empty();
    const glm::vec2 size(zt::kPanelButtonSize.x,
                         detailed ? zt::kDetailedButtonHeight : zt::kPanelButtonSize.y);
    UiRect& rect = Element(scene, std::move(name), panel);
    rect.anchorMin = rect.anchorMax = rect.pivot = glm::vec2(0.5f, 1.0f);
    rect.sizeDelta = size;
    rect.anchoredPosition =
        glm::vec2(0.0f, -zt::kPanelGap - static_cast<float>(row) * (size.y + zt::kPanelGap));
    WoodenButton(rect).AddOnClick(controller, std::move(operation));
    const NodeHandle button = rect.nodeHandle();
    // The caption and the price: across the whole button, or in a row along its top.
    const float margin = zt::kButtonTextMargin, tagWidth = zt::kPriceTagWidth;
    const float inset = detailed ? zt::kDetailedInset : zt::kPriceTagInset;
    UiRect& captionBox = Element(scene, "Caption", button);
    captionBox.anchorMin = glm::vec2(0.0f, detailed ? 1.0f : 0.0f);
    captionBox.anchorMax = glm::vec2(1.0f, 1.0f);
    captionBox.pivot = glm::vec2(0.0f, detailed ? 1.0f : 0.5f);
    captionBox.anchoredPosition = glm::vec2(margin, detailed ? -inset : 0.0f);
    captionBox.sizeDelta =
        glm::vec2(-(3.0f * margin + tagWidth), detailed ? zt::kDetailedTopRow : 0.0f);
    Text(captionBox, std::move(caption), zt::kCaptionFontSize, TextAlignment::MiddleLeft);

    UiRect& tag = Element(scene, "Amount", button);
    tag.anchorMin = glm::vec2(1.0f, detailed ? 1.0f : 0.0f);
    tag.anchorMax = glm::vec2(1.0f, 1.0f);
    tag.pivot = glm::vec2(1.0f, detailed ? 1.0f : 0.5f);
    tag.anchoredPosition = glm::vec2(-margin, detailed ? -inset : 0.0f);
    tag.sizeDelta = glm::vec2(tagWidth, detailed ? zt::kDetailedTopRow : -2.0f * inset);
    UiImage* plate = tag.node().AddComponent<UiImage>();
    plate->color = zt::kPriceTagColor;
    plate->sprite = "pill";
    plate->raycastTarget = false;
    // Dark on the light tag: the panel turns it red where the credits fall short.
    Text(tag, std::move(price), zt::kCaptionFontSize, TextAlignment::MiddleCenter,
         zt::kTagTextColor);

    if (!detailed) return;
    UiRect& line = Element(scene, "Detail", button);
    line.anchorMin = glm::vec2(0.0f, 0.0f);
    line.anchorMax = glm::vec2(1.0f, 0.0f);
    line.pivot = glm::vec2(0.5f, 0.0f);
    line.anchoredPosition = glm::vec2(0.0f, inset);
    line.sizeDelta = glm::vec2(-2.0f * margin, zt::kDetailedFootRow);
    Text(line, std::move(detail), zt::kDetailFontSize, TextAlignment::MiddleLeft,
         zt::kDetailTextColor);
}

/// What a kind does, in the rules' and its template's numbers: "2 damage · 4/s · reach 10".
std::string KindDetail(const zt::TurretKindTuning& kind) {
    const char* what = kind.explosion ? " blast" : kind.punchThrough ? " through two" : " damage";
    return Trimmed(kind.damage) + what + " \u00b7 " + Trimmed(kind.fireRate) + "/s \u00b7 reach " +
           Trimmed(kTurretRange);
}

/// A board that floats beside the selection, on whichever side has room, inside `room`.
Ref<UiRect> Panel(Scene& scene, std::string name, NodeHandle overlay, glm::vec2 size,
                  UiRect& room) {
    UiRect& rect = Element(scene, std::move(name), overlay);
    rect.pivot = zt::kPanelPivot;
    rect.sizeDelta = size;
    rect.keepInSafeArea = true;
    rect.flipToFit = true;
    rect.keepInside = Ref<UiRect>(&room);
    UiImage* board = rect.node().AddComponent<UiImage>();
    board->color = zt::kBoardColor;
    board->sprite = "panel";
    rect.node().SetActive(false);
    return Ref<UiRect>(&rect);
}

Ref<UiText> Counter(Scene& scene, std::string name, NodeHandle parent, glm::vec2 corner,
                    std::string text, TextAlignment alignment) {
    UiRect& rect = AtCorner(scene, std::move(name), parent, corner, zt::kCounterSize);
    return Ref<UiText>(&Text(rect, std::move(text), zt::kCounterFontSize, alignment));
}

/// A wooden button in a bottom corner.
UiButton& CornerButton(Scene& scene, std::string name, NodeHandle parent, glm::vec2 corner,
                       std::string caption) {
    UiRect& rect = AtCorner(scene, std::move(name), parent, corner, zt::kCornerButtonSize);
    UiButton& button = WoodenButton(rect);
    UiRect& label = Element(scene, "Caption", rect.nodeHandle());
    label.Stretch();
    Text(label, std::move(caption), zt::kCornerButtonFontSize, TextAlignment::MiddleCenter);
    return button;
}

}  // namespace

UIController* BuildZombieOverlay(Scene& scene, ComponentHandle gameController) {
    NodeHandle overlay = scene.CreateNode("Overlay");
    UiCanvas* canvas = overlay->AddComponent<UiCanvas>();
    canvas->scaleMode = UiScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = zt::kReferenceResolution;
    canvas->matchWidthOrHeight = zt::kMatchWidthOrHeight;
    canvas->minUnitPoints = zt::kMinUnitPoints;
    canvas->minUnitMillimetres = zt::kMinUnitMillimetres;
    auto* ui = overlay->AddComponent<UIController>();

    // The HUD keeps to the part of the screen the device leaves to the game.
    UiRect& safe = Element(scene, "SafeArea", overlay);
    safe.fillSafeArea = true;
    const NodeHandle hud = safe.nodeHandle();
    ui->waveText = Counter(scene, "WaveText", hud, glm::vec2(0.0f, 1.0f), "Wave : 0",
                           TextAlignment::MiddleLeft);
    ui->creditsText = Counter(scene, "CreditsText", hud, glm::vec2(1.0f, 1.0f), "Credits : 0",
                              TextAlignment::MiddleRight);
    CornerButton(scene, "SiegeButton", hud, glm::vec2(0.0f, 0.0f), "Siege").AddOnClick([&scene] {
        scene.Get<SceneSwitch>().Open("siege");
    });
    CornerButton(scene, "QuitButton", hud, glm::vec2(1.0f, 0.0f), "Quit")
        .AddOnClick(gameController, "Quit");
    // Between the counters and the buttons: where the panels may float.
    UiRect& room = Element(scene, "PanelRoom", hud);
    room.Stretch();
    room.anchoredPosition = glm::vec2(0.0f, 0.5f * (zt::kBottomRow - zt::kTopRow));
    room.sizeDelta = glm::vec2(0.0f, -(zt::kTopRow + zt::kBottomRow));

    ui->turretBuildPanel = Panel(scene, "TurretBuildPanel", overlay, zt::kBuildPanelSize, room);
    const NodeHandle build = ui->turretBuildPanel->nodeHandle();
    PanelButton(scene, "BuildMachineGunButton", build, 0, "Machine gun", "50", gameController,
                "SpawnMachineGun", KindDetail(zt::kMachineGun));
    PanelButton(scene, "BuildCannonButton", build, 1, "Cannon", "75", gameController, "SpawnCannon",
                KindDetail(zt::kCannon));
    PanelButton(scene, "BuildRailgunButton", build, 2, "Railgun", "100", gameController,
                "SpawnRailgun", KindDetail(zt::kRailgun));

    ui->turretUpgradePanel =
        Panel(scene, "TurretUpgradePanel", overlay, zt::kUpgradePanelSize, room);
    const NodeHandle upgrade = ui->turretUpgradePanel->nodeHandle();
    PanelButton(scene, "UpgradeTurretButton", upgrade, 0, "Upgrade turret", "", gameController,
                "UpgradeTurret");
    PanelButton(scene, "RemoveTurretButton", upgrade, 1, "Sell turret", "", gameController,
                "RemoveTurret");
    return ui;
}

}  // namespace hk::zombies
