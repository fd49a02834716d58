#include "zombies/hud/zombie_overlay.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/hud/first_hints.h"
#include "common/hud/speed_button.h"
#include "common/settings/settings_panel.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/host/scene_run.h"
#include "platform/ui/overlay.h"
#include "zombies/hud/bottom_row.h"
#include "zombies/hud/match_pause.h"
#include "zombies/hud/ui_controller.h"
#include "zombies/hud/zombie_hints.h"
#include "zombies/hud/zombie_records.h"
#include "zombies/match/game_controller.h"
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

/// The element made a wooden button with its caption in the middle.
UiButton& CaptionedButton(Scene& scene, UiRect& rect, std::string caption,
                          int fontSize = zt::kCornerButtonFontSize) {
    UiButton& button = WoodenButton(rect);
    UiRect& label = Element(scene, "Caption", rect.nodeHandle());
    label.Stretch();
    Text(label, std::move(caption), fontSize, TextAlignment::MiddleCenter);
    return button;
}

/// A line of smaller text right under a counter in a top corner.
Ref<UiText> RecordLine(Scene& scene, std::string name, NodeHandle parent, glm::vec2 corner,
                       TextAlignment alignment) {
    UiRect& rect = AtCorner(scene, std::move(name), parent, corner, zt::kRecordLineSize);
    rect.anchoredPosition.y -= zt::kCounterSize.y;
    return Ref<UiText>(&Text(rect, "", zt::kRecordFontSize, alignment, zt::kRecordColor));
}

/// An element of `size` at `y` below the top of its parent (pivot at its top middle).
UiRect& FromTop(Scene& scene, std::string name, NodeHandle parent, float y, glm::vec2 size) {
    UiRect& rect = Element(scene, std::move(name), parent);
    rect.anchorMin = rect.anchorMax = rect.pivot = glm::vec2(0.5f, 1.0f);
    rect.anchoredPosition = glm::vec2(0.0f, -y);
    rect.sizeDelta = size;
    return rect;
}

/// The panel the Siege button opens: this visit's tally, the best wave and every visit's totals,
/// with a button back to the defence and one on to the siege.
void BuildLeavePanel(Scene& scene, NodeHandle overlay, ZombieRecords& records) {
    UiRect& panel = Element(scene, "LeavePanel", overlay);
    panel.Stretch();
    UiImage* dim = panel.node().AddComponent<UiImage>();
    dim->color = zt::kLeaveBackdropColor;  // and it takes every touch off the game
    records.leavePanel = Ref<UiRect>(&panel);

    UiRect& area = Element(scene, "LeaveArea", panel.nodeHandle());
    area.fillSafeArea = true;
    UiRect& board = Element(scene, "LeaveBoard", area.nodeHandle());
    board.sizeDelta = zt::kLeaveBoardSize;
    UiImage* wood = board.node().AddComponent<UiImage>();
    wood->color = zt::kBoardColor;
    wood->sprite = "panel";
    const NodeHandle b = board.nodeHandle();
    const float inner = zt::kLeaveBoardSize.x - 2.0f * zt::kPanelGap;

    float y = zt::kPanelGap;
    records.leaveTitle =
        Ref<UiText>(&Text(FromTop(scene, "LeaveTitle", b, y, {inner, 56.0f}), "Leaving the defence",
                          zt::kCounterFontSize, TextAlignment::MiddleCenter));
    y += 56.0f + zt::kLeaveRowGap;
    struct Row {
        const char* caption;
        const char* value;  // the value's node
    };
    const Row rows[] = {{"Wave reached", "LeaveWave"},
                        {"Zombies killed", "LeaveKills"},
                        {"Credits earned", "LeaveCredits"},
                        {"Turrets built", "LeaveTurrets"}};
    for (size_t i = 0; i < records.leaveValues.size(); ++i) {
        UiRect& row = FromTop(scene, std::string("LeaveRow") + std::to_string(i), b, y,
                              {inner, zt::kLeaveRowHeight});
        UiRect& label = Element(scene, "Label", row.nodeHandle());
        label.Stretch();
        Text(label, rows[i].caption, zt::kCaptionFontSize, TextAlignment::MiddleLeft);
        UiRect& value = Element(scene, rows[i].value, row.nodeHandle());
        value.Stretch();
        records.leaveValues[i] = Ref<UiText>(
            &Text(value, "0", zt::kCaptionFontSize, TextAlignment::MiddleRight, zt::kRecordColor));
        y += zt::kLeaveRowHeight;
    }
    y += zt::kLeaveRowGap;
    records.leaveBest =
        Ref<UiText>(&Text(FromTop(scene, "LeaveBest", b, y, {inner, 44.0f}), "",
                          zt::kLeaveBestFontSize, TextAlignment::MiddleCenter, zt::kBestColor));
    y += 44.0f + zt::kLeaveRowGap;
    records.leaveTotals =
        Ref<UiText>(&Text(FromTop(scene, "LeaveTotals", b, y, {inner, 64.0f}), "",
                          zt::kRecordFontSize, TextAlignment::MiddleCenter, zt::kRecordColor));

    // Side by side along the bottom.
    const float half = 0.5f * (inner - zt::kPanelGap);
    for (int i = 0; i < 2; ++i) {
        UiRect& rect = Element(scene, i == 0 ? "StayButton" : "LeaveButton", b);
        rect.anchorMin = rect.anchorMax = rect.pivot = glm::vec2(i == 0 ? 0.0f : 1.0f, 0.0f);
        rect.anchoredPosition = glm::vec2(i == 0 ? zt::kPanelGap : -zt::kPanelGap, zt::kPanelGap);
        rect.sizeDelta = glm::vec2(half, zt::kCornerButtonSize.y);
        CaptionedButton(scene, rect, i == 0 ? "Keep defending" : "To the siege",
                        zt::kCaptionFontSize)
            .AddOnClick(records.handle(), i == 0 ? "HideLeavePanel" : "LeaveForTheSiege");
    }
    panel.node().SetActive(false);
}

/// The first-time hints' card at the top of the room between the counters and the buttons.
common::FirstHints* BuildHints(Scene& scene, UiRect& room) {
    common::FirstHints* first = common::BuildFirstHints(
        scene, room, zt::kHintCard,
        {
            {"Hint.Zombies.Build", "Tap a ring on the wall to build a turret."},
            {"Hint.Zombies.Turret", "Tap a turret to upgrade it or sell it."},
            {"Hint.Zombies.Ramp", "Drag up or down to move along the ramp."},
        });
    first->showSeconds = zt::kHintSeconds;
    first->gapSeconds = zt::kHintGapSeconds;
    return first;
}

/// A wooden button of a panel's size, its caption in the middle, at `y` under the top of
/// `board`.
UiButton& BoardButton(Scene& scene, std::string name, NodeHandle board, float y,
                      std::string caption, ComponentHandle target, std::string operation) {
    UiRect& rect = Element(scene, std::move(name), board);
    rect.anchorMin = rect.anchorMax = rect.pivot = glm::vec2(0.5f, 1.0f);
    rect.sizeDelta = zt::kPanelButtonSize;
    rect.anchoredPosition = glm::vec2(0.0f, -y);
    UiButton& button = CaptionedButton(scene, rect, std::move(caption));
    if (!operation.empty()) button.AddOnClick(target, std::move(operation));
    return button;
}

/// The pause panel: the screen dimmed (it takes every press), and a board in the middle with
/// the title, Resume, Settings and Siege. Hidden until the pause button shows it.
Ref<UiRect> PausePanel(Scene& scene, NodeHandle overlay, ComponentHandle pause) {
    UiRect& panel = Element(scene, "PausePanel", overlay);
    panel.Stretch();
    UiImage* dim = panel.node().AddComponent<UiImage>();
    dim->color = zt::kPauseDimColor;
    UiRect& board = Element(scene, "PauseBoard", panel.nodeHandle());
    board.sizeDelta = zt::kPauseBoardSize;
    UiImage* wood = board.node().AddComponent<UiImage>();
    wood->color = zt::kBoardColor;
    wood->sprite = "panel";
    UiRect& title = Element(scene, "Title", board.nodeHandle());
    title.anchorMin = glm::vec2(0.0f, 1.0f);
    title.anchorMax = glm::vec2(1.0f, 1.0f);
    title.pivot = glm::vec2(0.5f, 1.0f);
    title.anchoredPosition = glm::vec2(0.0f, -zt::kPanelGap);
    title.sizeDelta = glm::vec2(0.0f, zt::kPauseTitleHeight);
    Text(title, "Paused", zt::kCounterFontSize, TextAlignment::MiddleCenter);
    // Settings opens the settings panel, which the overlay's builder hands it.
    const float first = 2.0f * zt::kPanelGap + zt::kPauseTitleHeight;
    const float step = zt::kPanelButtonSize.y + zt::kPanelGap;
    BoardButton(scene, "ResumeButton", board.nodeHandle(), first, "Resume", pause, "HidePause");
    BoardButton(scene, "PauseSettingsButton", board.nodeHandle(), first + step, "Settings", {}, "");
    BoardButton(scene, "PauseSiegeButton", board.nodeHandle(), first + 2.0f * step, "Siege", pause,
                "BackToSiege");
    panel.node().SetActive(false);
    return Ref<UiRect>(&panel);
}

/// A wooden button in a bottom corner.
UiButton& CornerButton(Scene& scene, std::string name, NodeHandle parent, glm::vec2 corner,
                       std::string caption, glm::vec2 size = zt::kCornerButtonSize) {
    UiRect& rect = AtCorner(scene, std::move(name), parent, corner, size);
    return CaptionedButton(scene, rect, std::move(caption));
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
    ui->turretPrices = zt::kTurretPrices;

    // The HUD keeps to the part of the screen the device leaves to the game.
    UiRect& safe = Element(scene, "SafeArea", overlay);
    safe.fillSafeArea = true;
    const NodeHandle hud = safe.nodeHandle();
    ui->waveText = Counter(scene, "WaveText", hud, glm::vec2(0.0f, 1.0f), "Wave : 0",
                           TextAlignment::MiddleLeft);
    ui->creditsText = Counter(scene, "CreditsText", hud, glm::vec2(1.0f, 1.0f), "Credits : 0",
                              TextAlignment::MiddleRight);
    MatchPause* pause = overlay->AddComponent<MatchPause>();
    pause->gameController = gameController;
    std::vector<UiRect*> controls;
    auto* records = overlay->AddComponent<ZombieRecords>();
    records->bestWaveText =
        RecordLine(scene, "BestWaveText", hud, glm::vec2(0.0f, 1.0f), TextAlignment::MiddleLeft);
    records->tallyText =
        RecordLine(scene, "TallyText", hud, glm::vec2(1.0f, 1.0f), TextAlignment::MiddleRight);
    records->bestColor = zt::kBestColor;
    records->tallyColor = zt::kRecordColor;
    // Back to the siege through the leave panel's tally: to the match kept there when the advert
    // brought the player here.
    records->leave = [pause = Ref<MatchPause>(pause)] {
        if (MatchPause* p = pause.get()) p->BackToSiege();
    };
    UiButton& siege = CornerButton(scene, "SiegeButton", hud, glm::vec2(0.0f, 0.0f), "Siege");
    siege.AddOnClick(records->handle(), "ShowLeavePanel");
    controls.push_back(siege.node().GetComponent<UiRect>());
    // A page cannot close itself: there the game offers no Quit.
    if (scene.Get<SceneRun>().canQuit) {
        UiButton& quit = CornerButton(scene, "QuitButton", hud, glm::vec2(1.0f, 0.0f), "Quit");
        quit.AddOnClick(gameController, "Quit");
        controls.push_back(quit.node().GetComponent<UiRect>());
    }
    UiButton& settings = CornerButton(scene, "SettingsButton", hud, glm::vec2(0.0f, 0.0f),
                                      "Settings", zt::kSettingsButtonSize);
    UiButton& speed = CornerButton(scene, "SpeedButton", hud, glm::vec2(1.0f, 0.0f),
                                   common::SpeedCaption(1), zt::kSpeedButtonSize);
    auto* speedControl = speed.node().AddComponent<common::SpeedButton>();
    speedControl->caption = speed.node().FindChild("Caption")->GetComponent<UiText>();
    speed.AddOnClick(speedControl->handle(), "ToggleSpeed");
    // In the middle of the bottom row.
    UiButton& pauseButton =
        CornerButton(scene, "PauseButton", hud, glm::vec2(0.5f, 0.0f), "II", zt::kPauseButtonSize);
    pauseButton.node().GetComponent<UiRect>()->anchoredPosition.x = 0.0f;
    pauseButton.AddOnClick(pause->handle(), "ShowPause");
    for (UiButton* b : {&settings, &speed, &pauseButton}) {
        controls.push_back(b->node().GetComponent<UiRect>());
    }
    // Between the counters and the buttons: where the panels may float.
    UiRect& room = Element(scene, "PanelRoom", hud);
    room.Stretch();
    auto* row = overlay->AddComponent<BottomRow>();
    row->area = &safe;
    row->room = &room;
    row->settings = settings.node().GetComponent<UiRect>();
    row->speed = speed.node().GetComponent<UiRect>();
    // The pause button stands in the middle, clear of the wider of the two beside the corners.
    row->oneRowFrom =
        2.0f * (zt::kCornerInset.x + zt::kCornerButtonSize.x +
                std::max(zt::kSettingsButtonSize.x, zt::kSpeedButtonSize.x) + 2.0f * zt::kRowGap) +
        zt::kPauseButtonSize.x;
    row->Fit();

    // The kills' floating pay, pinned to the scene, under the panels.
    Element(scene, "KillPays", overlay).Stretch();

    ui->turretBuildPanel = Panel(scene, "TurretBuildPanel", overlay, zt::kBuildPanelSize, room);
    const NodeHandle build = ui->turretBuildPanel->nodeHandle();
    const TurretPrices& prices = ui->turretPrices;
    PanelButton(scene, "BuildMachineGunButton", build, 0, "Machine gun",
                FormatInt(prices.machineGunCost), gameController, "SpawnMachineGun",
                KindDetail(zt::kMachineGun));
    PanelButton(scene, "BuildCannonButton", build, 1, "Cannon", FormatInt(prices.cannonCost),
                gameController, "SpawnCannon", KindDetail(zt::kCannon));
    PanelButton(scene, "BuildRailgunButton", build, 2, "Railgun", FormatInt(prices.railgunCost),
                gameController, "SpawnRailgun", KindDetail(zt::kRailgun));

    ui->turretUpgradePanel =
        Panel(scene, "TurretUpgradePanel", overlay, zt::kUpgradePanelSize, room);
    const NodeHandle upgrade = ui->turretUpgradePanel->nodeHandle();
    PanelButton(scene, "UpgradeTurretButton", upgrade, 0, "Upgrade turret", "", gameController,
                "UpgradeTurret");
    PanelButton(scene, "RemoveTurretButton", upgrade, 1, "Sell turret", "", gameController,
                "RemoveTurret");
    controls.push_back(ui->turretBuildPanel.get());
    controls.push_back(ui->turretUpgradePanel.get());

    // The records step aside for a panel floating over them; the hints' card stands below them.
    for (const Ref<UiText>& line : {records->bestWaveText, records->tallyText}) {
        UiRect* r = line->node().GetComponent<UiRect>();
        r->givesWayTo = {ui->turretBuildPanel->nodeHandle(), ui->turretUpgradePanel->nodeHandle()};
    }
    UiRect& hintRoom = Element(scene, "HintRoom", room.nodeHandle());
    hintRoom.Stretch();
    hintRoom.anchoredPosition.y = -0.5f * zt::kRecordLineSize.y;
    hintRoom.sizeDelta.y = -zt::kRecordLineSize.y;
    common::FirstHints* first = BuildHints(scene, hintRoom);
    BuildLeavePanel(scene, overlay, *records);
    safe.givesWayTo.push_back(records->leavePanel->nodeHandle());  // it says the same, and more
    auto* watch = overlay->AddComponent<ZombieHints>();
    watch->hints = first;
    watch->panels = {ui->turretBuildPanel, ui->turretUpgradePanel, records->leavePanel};
    for (const Ref<UiRect>& panel : watch->panels) {
        first->card->givesWayTo.push_back(panel->nodeHandle());
    }
    // Over the play: the pause panel, and no control shows through it.
    pause->pausePanel = PausePanel(scene, overlay, pause->handle());
    for (UiRect* control : controls) control->givesWayTo.push_back(pause->pausePanel->nodeHandle());

    // Settings over everything, the pause panel too, the game's clock stopped while they are
    // open.
    common::SettingsPanelLook look;
    look.backdropColor = glm::vec4(0.0f, 0.0f, 0.0f, 0.55f);
    look.boardColor = zt::kBoardColor;
    look.buttonColor = zt::kButtonColor;
    look.textColor = zt::kTextColor;
    look.titleFontSize = zt::kCounterFontSize;
    look.labelFontSize = zt::kCaptionFontSize;
    look.titleHeight = zt::kCounterSize.y;
    look.rowHeight = zt::kPanelButtonSize.y;
    look.rowGap = zt::kPanelGap;
    look.columnGap = 3.0f * zt::kPanelGap;
    look.rowWidth = zt::kPanelButtonSize.x;
    look.padding = 2.0f * zt::kPanelGap;
    look.margin = zt::kCornerInset.x;
    common::SettingsPanel* panel = common::BuildSettingsPanel(scene, overlay, look);
    settings.AddOnClick(panel->handle(), "ShowSettings");
    pause->settings = panel;
    if (UiButton* fromPause = pause->pausePanel->node()
                                  .FindChild("PauseBoard")
                                  ->FindChild("PauseSettingsButton")
                                  ->GetComponent<UiButton>()) {
        fromPause->AddOnClick(panel->handle(), "ShowSettings");
    }
    auto timeScaleBefore = std::make_shared<float>(1.0f);
    Scene* sc = &scene;
    panel->onOpened = [sc, timeScaleBefore] {
        Clock& clock = sc->clock();
        *timeScaleBefore = clock.timeScale;
        clock.timeScale = zt::kStoppedTimeScale;
    };
    panel->onClosed = [sc, timeScaleBefore] { sc->clock().timeScale = *timeScaleBefore; };
    return ui;
}

void ConnectZombieOverlay(UIController& ui, GameController& match) {
    if (auto* records = ui.node().GetComponent<ZombieRecords>()) records->match = &match;
    if (auto* hints = ui.node().GetComponent<ZombieHints>()) hints->match = &match;
}

}  // namespace hk::zombies
