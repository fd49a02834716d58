#include "siege/hud/siege_overlay.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/hud/first_hints.h"
#include "common/hud/speed_button.h"
#include "common/settings/settings_panel.h"
#include "platform/core/scene.h"
#include "platform/host/scene_run.h"
#include "platform/services/house_ads.h"
#include "platform/ui/animator.h"
#include "platform/ui/overlay.h"
#include "platform/ui/ui_pulse.h"
#include "siege/hud/edge_arrows.h"
#include "siege/hud/game_over_summary.h"
#include "siege/hud/match_pause.h"
#include "siege/hud/narrow_layout.h"
#include "siege/hud/panel_cover.h"
#include "siege/hud/princess_ui_controller.h"
#include "siege/hud/siege_hints.h"
#include "siege/hud/upgrade_cards.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_movement.h"
#include "siege/scene/tuning.h"

namespace hk::siege {

namespace st = tuning;

namespace {

// ---- Building blocks ----

/// An element anchored at one point of its parent (pivot on it), offset by `position` pixels.
UiRect* Element(Scene& scene, NodeHandle parent, const char* name, glm::vec2 anchor,
                glm::vec2 position, glm::vec2 size, glm::vec2 pivot = glm::vec2(0.5f)) {
    NodeHandle n = scene.CreateNode(name, parent);
    UiRect* rect = n->AddComponent<UiRect>();
    rect->anchorMin = rect->anchorMax = anchor;
    rect->pivot = pivot;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

/// An element covering its whole parent.
UiRect* Stretched(Scene& scene, NodeHandle parent, const char* name) {
    NodeHandle n = scene.CreateNode(name, parent);
    UiRect* rect = n->AddComponent<UiRect>();
    rect->Stretch();
    return rect;
}

/// Widens the element to its parent's width less `margin` on each side, so its text wraps on a
/// narrow screen; text that fitted before stands exactly where it stood.
UiRect* AcrossWidth(UiRect* rect, float margin = st::kPanelMargin) {
    rect->anchorMin.x = 0.0f;
    rect->anchorMax.x = 1.0f;
    rect->anchoredPosition.x = 0.0f;
    rect->sizeDelta.x = -2.0f * margin;
    return rect;
}

UiText* Label(UiRect* rect, std::string text, int fontSize, glm::vec4 color = st::kTextColor,
              TextAlignment alignment = TextAlignment::MiddleCenter) {
    UiText* label = rect->node().AddComponent<UiText>();
    label->text = std::move(text);
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    return label;
}

UiImage* Image(UiRect* rect, glm::vec4 color, std::string sprite = "", bool raycast = true) {
    UiImage* image = rect->node().AddComponent<UiImage>();
    image->color = color;
    image->sprite = std::move(sprite);
    image->raycastTarget = raycast;
    return image;
}

/// A captioned button that calls `operation` of `target`.
UiButton* Button(Scene& scene, NodeHandle parent, const char* name, std::string caption,
                 glm::vec2 anchor, glm::vec2 position, const Component& target,
                 const char* operation, glm::vec2 size = st::kButtonSize) {
    UiRect* rect = Element(scene, parent, name, anchor, position, size);
    Image(rect, st::kButtonColor, "button");
    UiButton* button = rect->node().AddComponent<UiButton>();
    if (operation) button->AddOnClick(target.handle(), operation);
    Label(Stretched(scene, rect->nodeHandle(), "Caption"), std::move(caption), st::kButtonFontSize);
    return button;
}

// ---- The menu's gates ----

AnimationCurve Curve(std::string path, CurveProperty property, std::vector<glm::vec2> keys) {
    AnimationCurve curve;
    curve.path = std::move(path);
    curve.property = property;
    curve.keys = std::move(keys);
    return curve;
}

/// One pose of the menu, or a move between two: gates apart by `from` → `to` pixels each, the
/// title and buttons lifted by the same.
AnimatorState GateState(std::string name, float length, bool loop, float from, float to) {
    AnimatorState state;
    state.name = name;
    state.clip.name = std::move(name);
    state.clip.length = length;
    state.clip.loop = loop;
    state.clip.curves = {
        Curve("LeftGate", CurveProperty::AnchoredPositionX, {{0, -from}, {length, -to}}),
        Curve("RightGate", CurveProperty::AnchoredPositionX, {{0, from}, {length, to}}),
        Curve("MenuContent", CurveProperty::AnchoredPositionY, {{0, from}, {length, to}}),
    };
    return state;
}

AnimatorTransition GateTransition(std::string from, std::string to, const char* trigger) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    if (trigger) {
        AnimatorCondition c;
        c.parameter = trigger;
        c.mode = ConditionMode::If;
        t.conditions.push_back(c);
    } else {
        t.hasExitTime = true;
        t.exitTime = 1.0f;
    }
    return t;
}

AnimatorGraphRef GateAnimations() {
    static const AnimatorGraphRef graph = [] {
        AnimatorGraph g;
        g.name = "GameMenu";
        for (const char* trigger : {"CloseGates", "OpenGates"}) {
            AnimatorParameter p;
            p.name = trigger;
            p.type = ParameterType::Trigger;
            g.parameters.push_back(p);
        }
        const float open = st::kGateTravel;
        g.states = {
            GateState("Closed", 1.0f, true, 0.0f, 0.0f),
            GateState("Opening", st::kGatesOpenSeconds, false, 0.0f, open),
            GateState("Open", 1.0f, true, open, open),
            GateState("Closing", st::kGatesCloseSeconds, false, open, 0.0f),
        };
        g.defaultState = "Closed";
        g.transitions = {
            GateTransition("Closed", "Opening", "OpenGates"),
            GateTransition("Opening", "Open", nullptr),
            GateTransition("Open", "Closing", "CloseGates"),
            GateTransition("Closing", "Closed", nullptr),
            // A trigger aimed the other way turns a move round; one that finds the gates where it
            // wants them is used up there, so it never fires a later, unwanted move.
            GateTransition("Opening", "Closing", "CloseGates"),
            GateTransition("Closing", "Opening", "OpenGates"),
            GateTransition("Open", "Open", "OpenGates"),
            GateTransition("Closed", "Closed", "CloseGates"),
        };
        return MakeAnimatorGraph(std::move(g));
    }();
    return graph;
}

// ---- Sections of the overlay ----

/// A group covering the safe area: the screen less its notches and the advert's strip.
UiRect* SafeGroup(Scene& scene, NodeHandle parent, const char* name) {
    UiRect* group = Stretched(scene, parent, name);
    group->fillSafeArea = true;
    return group;
}

/// The column a panel's content stands in: the safe area less the counters' band at the top
/// and an edge inset round the rest.
UiRect* PanelColumn(Scene& scene, UiRect* panel) {
    UiRect* column =
        Stretched(scene, SafeGroup(scene, panel->nodeHandle(), "Content")->nodeHandle(), "Column");
    column->anchoredPosition = glm::vec2(0.0f, 0.5f * (st::kEdgeInset - st::kTopBand));
    column->sizeDelta = glm::vec2(-2.0f * st::kEdgeInset, -(st::kTopBand + st::kEdgeInset));
    return column;
}

/// A panel's title along the top of its column, with room for two lines upright.
UiText* PanelTitle(Scene& scene, UiRect* column, std::string title, NarrowLayout& narrow) {
    UiRect* rect = Element(scene, column->nodeHandle(), "Title", {0.5f, 1.0f}, {0, 0},
                           {0, st::kPanelTitleHeight}, {0.5f, 1.0f});
    AcrossWidth(rect, 0.0f);
    Placement twoLines = PlacementOf(*rect);
    twoLines.sizeDelta.y = st::kNarrowPanelTitleHeight;
    narrow.Add(*rect, twoLines);
    return Label(rect, std::move(title), st::kPanelTitleFontSize);
}

/// A full-screen dimmed panel, hidden until its operation shows it; its content goes in the
/// column it returns.
UiRect* Panel(Scene& scene, NodeHandle parent, const char* name, UiRect** column) {
    UiRect* panel = Stretched(scene, parent, name);
    Image(panel, st::kPanelColor);
    *column = PanelColumn(scene, panel);
    panel->node().SetActive(false);
    return panel;
}

/// One purchase as the overlay offers it: a card in the upgrades panel, and a short button in
/// the group shown beside a selected side.
struct Offer {
    const char* operation;
    int PurchasePrices::*price;  // which of the match's prices it costs
    const char* name;
    const char* panelButton;
    const char* shortCaption;
    const char* zoneButton;
};
constexpr Offer kOffers[] = {
    {"AddBowman", &PurchasePrices::bowman, "Another bowman", "BuyBowmanButton", "+ Bowman",
     "ZoneBowmanButton"},
    {"UpgradeBowmenFireRate", &PurchasePrices::fireRateUpgrade, "Faster bows", "BuyFireRateButton",
     "+ Fire rate", "ZoneFireRateButton"},
    {"UpgradeBowmenDamage", &PurchasePrices::damageUpgrade, "Sharper arrows", "BuyDamageButton",
     "+ Damage", "ZoneDamageButton"},
};

void BuildCounters(Scene& scene, NodeHandle root, PrincessUIController& hud, NarrowLayout& narrow) {
    const glm::vec2 topLeft(0.0f, 1.0f), top(0.5f, 1.0f);
    NodeHandle group = SafeGroup(scene, root, "Counters")->nodeHandle();
    const float x = st::kEdgeInset;
    Image(Element(scene, group, "GoldIcon", topLeft, {x, -28}, {54, 54}, {0, 1}), st::kGoldColor,
          "icon_coin", false);
    hud.goldText =
        Label(Element(scene, group, "GoldText", topLeft, {x + 66, -20}, {260, 70}, {0, 1}), "0",
              st::kCounterFontSize, st::kGoldColor, TextAlignment::MiddleLeft);
    Label(Element(scene, group, "FearCaption", topLeft, {x, -100}, {88, 40}, {0, 1}), "Fear",
          st::kCaptionFontSize, st::kFearColor, TextAlignment::MiddleLeft);
    UiRect* fear = Element(scene, group, "FearSlider", topLeft, {x + 96, -102}, {300, 36}, {0, 1});
    Image(fear, glm::vec4(0.1f, 0.08f, 0.1f, 0.7f), "slider", false);
    hud.fearSlider = fear->node().AddComponent<UiSlider>();
    hud.fearSlider->interactable = false;  // it shows fear; the player cannot set it
    // Upright, the bar gives the best time room in the middle.
    Placement shortBar = PlacementOf(*fear);
    shortBar.sizeDelta.x = 170.0f;
    narrow.Add(*fear, shortBar);

    hud.goldText->node().AddComponent<UiPulse>();  // a purchase takes the gold: it pulses
    hud.timeText = Label(Element(scene, group, "TimeText", top, {0, -18}, {300, 76}, {0.5f, 1}),
                         "0:00", st::kClockFontSize);
    // "Best" and the time on the row under the clock, either side of its middle.
    hud.bestTimeNameText =
        Label(Element(scene, group, "BestTimeName", top, {-8, -100}, {150, 40}, {1, 1}), "Best",
              st::kCaptionFontSize, st::kDimTextColor, TextAlignment::MiddleRight);
    hud.bestTimeText =
        Label(Element(scene, group, "BestTimeText", top, {8, -100}, {150, 40}, {0, 1}), "0:00",
              st::kCaptionFontSize, st::kDimTextColor, TextAlignment::MiddleLeft);
    // Upright, the clock and its best stand a little right of the middle, clear of a long gold.
    for (UiText* label : {hud.timeText.get(), hud.bestTimeNameText.get(), hud.bestTimeText.get()}) {
        UiRect& rect = *label->node().GetComponent<UiRect>();
        Placement right = PlacementOf(rect);
        right.anchoredPosition.x += st::kNarrowClockShift;
        narrow.Add(rect, right);
    }
}

/// The oil button: its node, which the match moves beside the face in view every frame, shows
/// its face at a fixed corner instead; the first child is the charge.
void BuildOilButton(Scene& scene, NodeHandle play, PrincessGameController& controller,
                    PrincessUIController& hud) {
    UiRect* slot = Element(scene, play, "OilSlot", {1, 0}, {-st::kEdgeInset, st::kEdgeInset},
                           glm::vec2(st::kOilButtonSize), {1, 0});
    UiRect* back = Stretched(scene, play, "OilBack");
    back->placeIn = slot;
    Image(back, st::kOilBackColor, "round", false);

    UiRect* oil = Element(scene, play, "BoilingOilButton", {0, 0}, {0, 0}, {0, 0});
    hud.boilingOilButton = oil->node().AddComponent<UiButton>();
    hud.boilingOilButton->AddOnClick(controller.handle(), "SpawnBoilingOil");
    auto part = [&](const char* name) {
        UiRect* r = Stretched(scene, oil->nodeHandle(), name);
        r->placeIn = slot;
        return r;
    };
    UiImage* charge = Image(part("Charge"), st::kOilColor, "round");
    charge->fillMethod = FillMethod::Radial360;
    Image(part("Rim"), glm::vec4(1.0f, 0.85f, 0.55f, 0.9f), "ring", false);
    Label(part("Caption"), "Oil", st::kButtonFontSize);
}

/// A button of the group beside a selected side: what it buys and its price on top, what the
/// next one does under them. A row of three on a wide screen, a column upright.
UpgradeCard BuildQuickBuy(Scene& scene, UiRect* group, const Offer& offer, int index,
                          PrincessGameController& controller, NarrowLayout& narrow) {
    UpgradeCard quick;
    const float i = static_cast<float>(index), gap = st::kQuickBuyGap;
    const glm::vec2 size = st::kQuickBuySize;
    UiRect* rect = Element(scene, group->nodeHandle(), offer.zoneButton, {0.0f, 0.5f},
                           {gap + i * (size.x + gap), 0}, size, {0.0f, 0.5f});
    Placement column;
    column.anchorMin = column.anchorMax = column.pivot = glm::vec2(0.5f, 1.0f);
    column.anchoredPosition = glm::vec2(0.0f, -gap - i * (size.y + gap));
    column.sizeDelta = size;
    narrow.Add(*rect, column);
    Image(rect, st::kButtonColor, "button");
    quick.button = rect->node().AddComponent<UiButton>();
    quick.button->AddOnClick(controller.handle(), offer.operation);
    quick.pulse = rect->node().AddComponent<UiPulse>();
    const float edge = st::kQuickBuyEdge;
    quick.name =
        Label(Element(scene, rect->nodeHandle(), "Name", {0, 1}, {edge, -10},
                      {size.x - 2.0f * edge - st::kQuickBuyPriceWidth, 50}, {0, 1}),
              offer.shortCaption, st::kQuickBuyFontSize, st::kTextColor, TextAlignment::MiddleLeft);
    quick.price = Label(Element(scene, rect->nodeHandle(), "Price", {1, 1}, {-edge, -10},
                                {st::kQuickBuyPriceWidth, 50}, {1, 1}),
                        std::to_string(controller.prices.*offer.price) + " gold",
                        st::kQuickBuyFontSize, st::kGoldColor, TextAlignment::MiddleRight);
    quick.detail = Label(AcrossWidth(Element(scene, rect->nodeHandle(), "Detail", {0.5f, 0},
                                             {0, 10}, {0, 40}, {0.5f, 0}),
                                     edge),
                         "", st::kQuickBuyDetailFontSize, st::kDimTextColor);
    return quick;
}

void BuildPlayButtons(Scene& scene, NodeHandle root, PrincessGameController& controller,
                      PrincessUIController& hud, UpgradeCards& cards, NarrowLayout& narrow,
                      UiRect*& playControls) {
    UiRect* controls = SafeGroup(scene, root, "PlayControls");
    playControls = controls;
    NodeHandle play = controls->nodeHandle();
    const float in = st::kEdgeInset;
    Button(scene, play, "PauseButton", "II", {1, 1}, {-in - 60, -in - 55}, hud, "ShowPause",
           st::kPauseButtonSize)
        ->AddOnClick([root] {
            if (MatchPause* choice = root->GetComponent<MatchPause>()) choice->ShowPlain();
        });
    // The game's speed beside the oil.
    UiButton* speed =
        Button(scene, play, "SpeedButton", common::SpeedCaption(1), {1, 0},
               {-in - st::kOilButtonSize - st::kCardGap - 0.5f * st::kPauseButtonSize.x,
                in + 0.5f * st::kPauseButtonSize.y},
               hud, nullptr, st::kPauseButtonSize);
    auto* speedControl = speed->node().AddComponent<common::SpeedButton>();
    speedControl->caption = speed->node().FindChild("Caption")->GetComponent<UiText>();
    speed->AddOnClick(speedControl->handle(), "ToggleSpeed");
    Button(scene, play, "UpgradesButton", "Upgrades", {0, 0},
           {in + 0.5f * st::kButtonSize.x, in + 0.5f * st::kButtonSize.y}, hud, "ShowUpgrades");
    BuildOilButton(scene, play, controller, hud);

    // Beside the selected side's platform, on whichever side of it there is room in the play
    // area: the purchases again, without the panel's pause.
    UiRect* room = Stretched(scene, play, "UpgradeButtonsRoom");
    room->anchoredPosition.y = 0.5f * (st::kBottomRow - st::kTopBand);
    room->sizeDelta.y = -(st::kTopBand + st::kBottomRow);
    const float count = static_cast<float>(std::size(kOffers)), gap = st::kQuickBuyGap;
    const glm::vec2 button = st::kQuickBuySize;
    UiRect* group = Element(scene, play, "UpgradeButtons", {0, 0}, {0, 0},
                            {count * button.x + (count + 1.0f) * gap, button.y + 2.0f * gap},
                            st::kQuickBuyPivot);
    Placement column = PlacementOf(*group);
    column.sizeDelta = glm::vec2(button.x + 2.0f * gap, count * button.y + (count + 1.0f) * gap);
    narrow.Add(*group, column);
    group->keepInSafeArea = true;
    group->flipToFit = true;
    group->keepInside = room;
    Image(group, st::kQuickBuyBoardColor, "panel");  // between the buttons, a press is its own
    hud.upgradeButtonsTransform = group;
    for (size_t i = 0; i < std::size(kOffers); ++i) {
        cards.quick[i] =
            BuildQuickBuy(scene, group, kOffers[i], static_cast<int>(i), controller, narrow);
    }
    group->node().SetActive(false);
}

/// A card of the upgrades panel: a button with the upgrade's name, its level and its price.
UpgradeCard BuildCard(Scene& scene, UiRect* column, const Offer& offer, int index,
                      PrincessGameController& controller, NarrowLayout& narrow) {
    UpgradeCard card;
    const float i = static_cast<float>(index);
    UiRect* rect = Element(scene, column->nodeHandle(), offer.panelButton, {0.5f, 0.5f}, {0, 5},
                           {-st::kCardGap, st::kWideCardHeight});
    rect->anchorMin.x = i / 3.0f;
    rect->anchorMax.x = (i + 1.0f) / 3.0f;
    Image(rect, st::kButtonColor, "button");
    card.button = rect->node().AddComponent<UiButton>();
    card.pulse = rect->node().AddComponent<UiPulse>();
    card.button->AddOnClick(controller.handle(), offer.operation);
    // Upright, the cards stand one above the other across the column.
    Placement upright;
    upright.anchorMin = glm::vec2(0.0f, 0.5f);
    upright.anchorMax = glm::vec2(1.0f, 0.5f);
    upright.anchoredPosition =
        glm::vec2(0.0f, (1.0f - i) * (st::kNarrowCardHeight + st::kCardGap) + 5.0f);
    upright.sizeDelta = glm::vec2(0.0f, st::kNarrowCardHeight);
    narrow.Add(*rect, upright);

    // Wide: name, what the next one does and price one under the other; upright: the name across
    // the card, and under it what the next one does on the left and the price on the right.
    auto line = [&](const char* name, float anchorY, float pivotY, float y, float height,
                    const Placement& uprightLine) {
        UiRect* r = Element(scene, rect->nodeHandle(), name, {0.5f, anchorY}, {0, y},
                            {-40.0f, height}, {0.5f, pivotY});
        r->anchorMin.x = 0.0f;
        r->anchorMax.x = 1.0f;
        narrow.Add(*r, uprightLine);
        return r;
    };
    auto corner = [](glm::vec2 at, glm::vec2 offset, glm::vec2 size, bool across) {
        Placement p;
        p.anchorMin = p.anchorMax = p.pivot = at;
        if (across) {
            p.anchorMin.x = 0.0f;
            p.anchorMax.x = 1.0f;
        }
        p.anchoredPosition = offset;
        p.sizeDelta = size;
        return p;
    };
    const float edge = st::kNarrowCardEdge;
    const Placement nameAcross = corner({0, 1}, {edge, -18}, {-2.0f * edge, 60}, true);
    const Placement detailLeft =
        corner({0, 0}, {edge, 22}, {-(2.0f * edge + st::kNarrowCardPriceWidth), 44}, true);
    const Placement priceRight =
        corner({1, 0}, {-edge, 18}, {st::kNarrowCardPriceWidth, 56}, false);

    card.name =
        Label(line("Name", 1.0f, 1.0f, -22, 60, nameAcross), offer.name, st::kCardNameFontSize);
    card.detail = Label(line("Level", 0.5f, 0.5f, -6, 44, detailLeft), "", st::kCardDetailFontSize,
                        st::kDimTextColor);
    card.price = Label(line("Price", 0.0f, 0.0f, 22, 56, priceRight),
                       std::to_string(controller.prices.*offer.price) + " gold",
                       st::kCardPriceFontSize, st::kGoldColor);
    return card;
}

/// The game-over panel's tally: a caption and a number a row, the kinds of the spiders killed
/// under their count.
void BuildTally(Scene& scene, UiRect* column, GameOverSummary& summary, NarrowLayout& narrow) {
    const float height = st::kTallyRowHeight * (GameOverSummary::kRows + 1);
    UiRect* box = Element(scene, column->nodeHandle(), "Tally", {0.75f, 0.5f}, {0, 5},
                          {st::kTallyWidth, height});
    Placement upright = PlacementOf(*box);
    upright.anchorMin = upright.anchorMax = glm::vec2(0.5f);
    upright.anchoredPosition.y = st::kNarrowTallyY;
    narrow.Add(*box, upright);
    const char* captions[GameOverSummary::kRows] = {"Spiders killed", "Gold earned",
                                                    "Gold spent",     "Boiling oil poured",
                                                    "Defenders lost", "She fell on side"};
    float y = 0.0f;
    auto line = [&](const char* name) {
        UiRect* r = Element(scene, box->nodeHandle(), name, {0.5f, 1.0f}, {0, -y},
                            {0, st::kTallyRowHeight}, {0.5f, 1.0f});
        AcrossWidth(r, 0.0f);
        y += st::kTallyRowHeight;
        return r;
    };
    for (int i = 0; i < GameOverSummary::kRows; ++i) {
        UiRect* r = line(captions[i]);
        Label(r, captions[i], st::kTallyFontSize, st::kDimTextColor, TextAlignment::MiddleLeft);
        UiRect* value = Stretched(scene, r->nodeHandle(), "Value");
        summary.tallyValues[static_cast<size_t>(i)] =
            Label(value, "0", st::kTallyFontSize, st::kGoldColor, TextAlignment::MiddleRight);
        if (i == GameOverSummary::kKilled) {
            summary.killedByKind = Label(line("KilledByKind"), "", st::kTallyKindsFontSize,
                                         st::kDimTextColor, TextAlignment::MiddleRight);
        }
    }
}

void BuildPanels(Scene& scene, NodeHandle root, PrincessGameController& controller,
                 PrincessUIController& hud, UpgradeCards& cards, NarrowLayout& narrow,
                 PanelCover& cover, UiRect* playControls) {
    const glm::vec2 bottom(0.5f, 0.0f), middle(0.5f, 0.5f);
    UiRect* column = nullptr;

    // Instructions: a tap anywhere dismisses them and starts the clock.
    UiRect* instructions = Panel(scene, root, "InstructionsPanel", &column);
    instructions->node().AddComponent<UiButton>()->AddOnClick(hud.handle(), "HideInstructions");
    PanelTitle(scene, column, "Defend the princess", narrow);
    // 4 under the title and above the tap: on a phone held sideways, under its notch and over
    // the advert and its band, the five lines need nearly all the height there is (and, a
    // little wider than other texts, the second of them stays one line there).
    UiRect* body = Stretched(scene, column->nodeHandle(), "Body");
    body->anchoredPosition = glm::vec2(0.0f, -22.0f);
    body->sizeDelta = glm::vec2(-2.0f * st::kBodyMargin, -164.0f);
    Label(body,
          "Spiders climb the six faces of the tower. Tap one to mark it for the bowmen of "
          "its side.\n"
          "Drag to turn round the tower or raise and lower the view; pinch to zoom.\n"
          "Kills pay gold for more bowmen and better bows.\n"
          "Boiling oil scalds the face in view, and refills in ten seconds.\n"
          "The first spider to reach the princess ends the siege.",
          st::kBodyFontSize);
    UiRect* tap =
        Element(scene, column->nodeHandle(), "TapToBegin", bottom, {0, 0}, {0, 56}, {0.5f, 0.0f});
    AcrossWidth(tap, 0.0f);
    Label(tap, "Tap to begin", st::kButtonFontSize, st::kGoldColor);
    hud.instructionsPanel = instructions;

    // Paused: Resume and Menu; asked about the advert: Resume, or open what it advertises.
    UiRect* pause = Panel(scene, root, "PausePanel", &column);
    MatchPause* choice = root->AddComponent<MatchPause>();
    choice->hud = &hud;
    choice->controller = &controller;
    choice->title = PanelTitle(scene, column, choice->pausedTitle, narrow);
    // In a row on a wide screen, one above the other upright; the middle of the picture, where
    // the spiders climb, stays clear of them. Asked about the advert, Open takes Menu's place.
    const float across = st::kButtonSize.x + st::kCardGap;
    const float step = st::kButtonSize.y + st::kCardGap;
    const float buttonsY = -step;
    UiButton* resume = Button(scene, column->nodeHandle(), "ResumeButton", "Resume", middle,
                              {-across, buttonsY}, hud, "HidePause");
    resume->AddOnClick(choice->handle(), "ShowPlain");
    UiButton* settings = Button(scene, column->nodeHandle(), "PauseSettingsButton", "Settings",
                                middle, {0, buttonsY}, hud, nullptr);
    UiButton* leave = Button(scene, column->nodeHandle(), "PauseMenuButton", "Menu", middle,
                             {across, buttonsY}, controller, "BackToMenu");
    UiButton* open = Button(scene, column->nodeHandle(), "OpenAdvertButton", "Open", middle,
                            {across, buttonsY}, controller, nullptr);
    open->AddOnClick([&scene] { OpenHouseTarget(scene); });
    for (auto [button, y] : {std::pair{resume, 0.5f * step},
                             {settings, -0.5f * step},
                             {leave, -1.5f * step},
                             {open, -1.5f * step}}) {
        UiRect& rect = *button->node().GetComponent<UiRect>();
        Placement upright = PlacementOf(rect);
        upright.anchoredPosition = glm::vec2(0.0f, y);
        narrow.Add(rect, upright);
    }
    choice->menuButton = leave->node().handle();
    choice->openButton = open->node().handle();
    open->node().SetActive(false);
    hud.pausePanel = pause;

    UiRect* upgrades = Panel(scene, root, "UpgradesPanel", &column);
    PanelTitle(scene, column, "Upgrades", narrow);
    for (size_t i = 0; i < cards.cards.size(); ++i) {
        cards.cards[i] =
            BuildCard(scene, column, kOffers[i], static_cast<int>(i), controller, narrow);
    }
    Button(scene, column->nodeHandle(), "CloseUpgradesButton", "Back", bottom,
           {0, 0.5f * st::kButtonSize.y}, hud, "HideUpgrades");
    hud.upgradesPanel = upgrades;

    UiRect* gameOver = Panel(scene, root, "GameOverPanel", &column);
    PanelTitle(scene, column, "The princess has fallen", narrow);
    // The result between the title and the buttons, and the match's tally beside it on a wide
    // screen, under it upright.
    UiRect* result =
        AcrossWidth(Element(scene, column->nodeHandle(), "Result", middle, {0, 5}, {0, 230}), 0.0f);
    Placement uprightResult = PlacementOf(*result);
    uprightResult.anchoredPosition.y = st::kNarrowResultY;
    result->anchorMax.x = 0.5f;
    result->sizeDelta.x = -st::kCardGap;
    narrow.Add(*result, uprightResult);
    auto row = [&](const char* name, float anchorY, float height) {
        return AcrossWidth(Element(scene, result->nodeHandle(), name, {0.5f, anchorY}, {0, 0},
                                   {0, height}, {0.5f, anchorY}),
                           0.0f);
    };
    Label(row("HeldOut", 1.0f, 50), "You held out", st::kBodyFontSize, st::kDimTextColor);
    GameOverSummary* summary = root->AddComponent<GameOverSummary>();
    summary->gameOverPanel = gameOver;
    summary->controller = &controller;
    summary->survivalText =
        Label(row("SurvivalTime", 0.5f, 100), "0:00", st::kTitleFontSize * 3 / 4);
    summary->bestText = Label(row("BestLine", 0.0f, 56), "", st::kCardPriceFontSize);
    BuildTally(scene, column, *summary, narrow);
    // Side by side on a wide screen, one above the other upright.
    const float half = 0.5f * st::kButtonSize.x + 0.5f * st::kCardGap;
    const float low = 0.5f * st::kButtonSize.y;
    UiButton* again = Button(scene, column->nodeHandle(), "RestartButton", "Play again", bottom,
                             {-half, low}, controller, "Restart");
    UiButton* menu = Button(scene, column->nodeHandle(), "GameOverMenuButton", "Menu", bottom,
                            {half, low}, controller, "BackToMenu");
    Placement stacked = PlacementOf(*again->node().GetComponent<UiRect>());
    stacked.anchoredPosition = glm::vec2(0.0f, low + st::kButtonSize.y + st::kCardGap);
    narrow.Add(*again->node().GetComponent<UiRect>(), stacked);
    stacked.anchoredPosition = glm::vec2(0.0f, low);
    narrow.Add(*menu->node().GetComponent<UiRect>(), stacked);
    hud.gameOverPanel = gameOver;

    cover.panels = {instructions, pause, upgrades, gameOver};
    cover.gameOverPanel = gameOver;
    // None of the play controls shows through a panel.
    for (UiRect* panel : {instructions, pause, upgrades, gameOver}) {
        playControls->givesWayTo.push_back(panel->nodeHandle());
    }
}

/// The pool of edge arrows over the play area: the safe area less the counters' band.
UiRect* BuildEdgeArrows(Scene& scene, NodeHandle root, PrincessGameController& controller) {
    UiRect* group = SafeGroup(scene, root, "EdgeArrows");
    UiRect* sight = Stretched(scene, group->nodeHandle(), "InSight");
    sight->anchoredPosition.y = -0.5f * st::kTopBand;
    sight->sizeDelta.y = -st::kTopBand;
    EdgeArrows* edge = root->AddComponent<EdgeArrows>();
    edge->controller = &controller;
    edge->area = sight;
    edge->nearTopHeight = st::kNearTopHeight;
    edge->markedColor = st::kCrosshairColor;
    edge->nearTopColor = st::kGoldColor;
    // Each a button a fingertip wide round its image: a tap selects the side it points to.
    for (int i = 0; i < st::kEdgeArrowCount; ++i) {
        UiRect* arrow = Element(scene, sight->nodeHandle(), "EdgeArrow", {0, 0}, {0, 0},
                                glm::vec2(st::kEdgeArrowTouch));
        arrow->node().AddComponent<UiButton>();
        Image(Element(scene, arrow->nodeHandle(), "Glyph", {0.5f, 0.5f}, {0, 0},
                      glm::vec2(st::kEdgeArrowSize)),
              st::kCrosshairColor, "icon_arrow_up", false);
        arrow->node().SetActive(false);
        edge->arrows.emplace_back(arrow);
    }
    return group;
}

void BuildWarning(Scene& scene, NodeHandle root, PrincessUIController& hud, PanelCover& cover) {
    UiRect* border = Stretched(scene, root, "WarningBorder");
    cover.warningBorder = border;
    cover.warningFrame = Image(border, st::kWarningColor, "warning_frame", false);
    // A notice under the counters, in the middle: it says what happened, then fades.
    UiRect* notice = Element(scene, SafeGroup(scene, border->nodeHandle(), "Notice")->nodeHandle(),
                             "WarningNotice", {0.5f, 1.0f}, {0, -st::kTopBand - 10.0f},
                             st::kWarningNoticeSize, {0.5f, 1.0f});
    cover.warningNotice = notice;
    cover.noticeSeconds = st::kWarningNoticeSeconds;
    cover.noticeFadeSeconds = st::kWarningNoticeFadeSeconds;
    Image(notice, st::kWarningPillColor, "rounded", false);
    hud.warningText = Label(AcrossWidth(Element(scene, notice->nodeHandle(), "WarningText",
                                                {0.5f, 1.0f}, {0, -12}, {0, 56}, {0.5f, 1.0f}),
                                        20.0f),
                            "The princess panics!", st::kButtonFontSize, st::kTextColor);
    Label(AcrossWidth(Element(scene, notice->nodeHandle(), "WarningDetail", {0.5f, 0.0f}, {0, 12},
                              {0, 40}, {0.5f, 0.0f}),
                      20.0f),
          "A side is down to its last defender", st::kCaptionFontSize, st::kGoldColor);
    hud.warningBorder = border;
    border->node().SetActive(false);
}

/// The first-time hints' card, at the top of the play area under the counters.
common::FirstHints* BuildHints(Scene& scene, NodeHandle root, PrincessGameController& controller,
                               PrincessUIController& hud, PanelCover& cover) {
    UiRect* area = Stretched(scene, SafeGroup(scene, root, "Hints")->nodeHandle(), "HintArea");
    area->anchoredPosition.y = -0.5f * st::kTopBand;
    area->sizeDelta.y = -st::kTopBand;
    common::FirstHints* first = common::BuildFirstHints(
        scene, *area, st::kHintCard,
        {
            {"Hint.Siege.Turn", "Drag to turn round the tower. Pinch to zoom."},
            {"Hint.Siege.Mark", "Tap a spider to mark it for your bowmen."},
            {"Hint.Siege.Gold", "Kills pay gold: tap Upgrades for bowmen and better bows."},
            {"Hint.Siege.Oil", "Tap Oil to pour boiling oil down the face in view."},
            {"Hint.Siege.Fear", "A defender fell, so the princess's fear rises."},
        });
    first->showSeconds = st::kHintSeconds;
    first->gapSeconds = st::kHintGapSeconds;
    SiegeHints* watch = root->AddComponent<SiegeHints>();
    watch->hints = first;
    watch->controller = &controller;
    watch->hud = &hud;
    watch->warningNotice = cover.warningNotice;
    scene.ForEachNode([watch](Node& n) {
        if (n.name == "Princess" && !watch->princess)
            watch->princess = n.GetComponent<PrincessMovement>();
    });
    watch->halfwayUp = st::kHintHalfwayUp;
    const PurchasePrices& prices = controller.prices;
    watch->cheapestUpgrade =
        std::min({prices.bowman, prices.fireRateUpgrade, prices.damageUpgrade});
    return first;
}

void BuildGameMenu(Scene& scene, NodeHandle root, PrincessGameController& controller,
                   PrincessUIController& hud, NarrowLayout& narrow) {
    UiRect* menu = Stretched(scene, root, "GameMenu");
    Animator* gates = menu->node().AddComponent<Animator>(GateAnimations());
    gates->unscaledTime = true;  // the clock is stopped whenever the gates move

    UiRect* left = Stretched(scene, menu->nodeHandle(), "LeftGate");
    left->anchorMax = glm::vec2(0.5f, 1.0f);
    Image(left, glm::vec4(1.0f), "gate_left");
    UiRect* right = Stretched(scene, menu->nodeHandle(), "RightGate");
    right->anchorMin = glm::vec2(0.5f, 0.0f);
    Image(right, glm::vec4(1.0f), "gate_right");

    UiRect* content = Stretched(scene, menu->nodeHandle(), "MenuContent");
    Label(AcrossWidth(Element(scene, content->nodeHandle(), "GameTitle", {0.5f, 0.72f}, {0, 0},
                              {1400, 160})),
          "Hexkeep", st::kTitleFontSize, st::kGoldColor);
    // Room for two lines: a narrow phone breaks it.
    Label(AcrossWidth(Element(scene, content->nodeHandle(), "Subtitle", {0.5f, 0.6f}, {0, 0},
                              {1400, 2 * st::kBodyFontSize + 38})),
          "Hold the tower. Save the princess.", st::kBodyFontSize);
    // The buttons start under the gates' rings, which meet halfway up the screen.
    const float underRings = -st::kGateRingClearance - 0.5f * st::kButtonSize.y;
    Button(scene, content->nodeHandle(), "StartButton", "Start", {0.5f, 0.5f}, {0, underRings},
           controller, "StartGame");
    // Settings and Quit side by side under Start on a wide screen, under each other upright. A
    // page cannot close itself: there the game offers no Quit, and Settings stands alone.
    const bool canQuit = scene.Get<SceneRun>().canQuit;
    const float half = canQuit ? 0.5f * (st::kButtonSize.x + st::kCardGap) : 0.0f;
    const float down = st::kButtonSize.y + st::kCardGap;
    UiButton* settings = Button(scene, content->nodeHandle(), "SettingsButton", "Settings",
                                {0.5f, 0.5f}, {-half, underRings - down}, controller, nullptr);
    std::vector<std::pair<UiButton*, float>> uprights = {{settings, underRings - down}};
    if (canQuit) {
        UiButton* quit = Button(scene, content->nodeHandle(), "QuitButton", "Quit", {0.5f, 0.5f},
                                {half, underRings - down}, controller, "Quit");
        uprights.emplace_back(quit, underRings - 2.0f * down);
    }
    for (auto [button, y] : uprights) {
        UiRect& rect = *button->node().GetComponent<UiRect>();
        Placement upright = PlacementOf(rect);
        upright.anchoredPosition = glm::vec2(0.0f, y);
        narrow.Add(rect, upright);
    }
    hud.gameMenuPanel = menu;
    if (MatchPause* choice = root->GetComponent<MatchPause>()) choice->gates = gates;
}

void BuildSettings(Scene& scene, NodeHandle root) {
    common::SettingsPanelLook look;
    look.backdropColor = st::kPanelColor;
    look.buttonColor = st::kButtonColor;
    look.textColor = st::kTextColor;
    look.valueColor = st::kGoldColor;
    look.titleFontSize = st::kPanelTitleFontSize;
    look.labelFontSize = st::kBodyFontSize;
    look.titleHeight = st::kPanelTitleHeight;
    look.rowHeight = st::kButtonSize.y;
    look.rowGap = st::kCardGap;
    // It opens over the pause panel or the menu: the menu's gates stay, dimmed.
    common::SettingsPanel* panel =
        common::BuildSettingsPanel(scene, root, look, {{"GameMenu", "MenuContent"}});
    if (MatchPause* choice = root->GetComponent<MatchPause>()) choice->settings = panel;
    // The menu's button and the pause panel's (closed now, so found among every node).
    scene.ForEachNode([&](Node& n) {
        if (n.name != "SettingsButton" && n.name != "PauseSettingsButton") return;
        if (UiButton* button = n.GetComponent<UiButton>())
            button->AddOnClick(panel->handle(), "ShowSettings");
    });
}

}  // namespace

PrincessUIController* BuildSiegeOverlay(Scene& scene, PrincessGameController& controller) {
    NodeHandle root = scene.CreateNode("Overlay");
    UiCanvas* canvas = root->AddComponent<UiCanvas>();
    canvas->scaleMode = UiScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = st::kReferenceResolution;
    canvas->matchWidthOrHeight = st::kMatchWidthOrHeight;
    canvas->minUnitMillimetres = st::kMinUnitMillimetres;
    root->AddComponent<UiRect>()->Stretch();
    PrincessUIController* hud = root->AddComponent<PrincessUIController>();
    hud->gameController = &controller;
    NarrowLayout* narrow = root->AddComponent<NarrowLayout>();
    PanelCover* cover = root->AddComponent<PanelCover>();

    // Drawing order is creation order: the markers under everything, the gates over everything.
    hud->informationPanel = Stretched(scene, root, "InformationPanel");
    UiRect* arrows = BuildEdgeArrows(scene, root, controller);
    BuildWarning(scene, root, *hud, *cover);
    UpgradeCards* cards = root->AddComponent<UpgradeCards>();
    cards->controller = &controller;
    cards->tower = controller.towerScript;
    for (size_t i = 0; i < cards->prices.size(); ++i)
        cards->prices[i] = controller.prices.*kOffers[i].price;
    UiRect* playControls = nullptr;
    BuildPlayButtons(scene, root, controller, *hud, *cards, *narrow, playControls);
    common::FirstHints* hints = BuildHints(scene, root, controller, *hud, *cover);
    BuildPanels(scene, root, controller, *hud, *cards, *narrow, *cover, playControls);
    // The hints' card steps aside for the warning's notice, every panel and a side's buttons.
    hints->card->givesWayTo = playControls->givesWayTo;
    hints->card->givesWayTo.push_back(cover->warningNotice->nodeHandle());
    hints->card->givesWayTo.push_back(hud->upgradeButtonsTransform->nodeHandle());
    arrows->givesWayTo = playControls->givesWayTo;
    // Over the panels: the game-over panel shows the time.
    BuildCounters(scene, root, *hud, *narrow);
    cards->goldPulse = hud->goldText->node().GetComponent<UiPulse>();
    BuildGameMenu(scene, root, controller, *hud, *narrow);
    // Over everything, the menu's gates too: it opens from the menu and from the pause panel.
    BuildSettings(scene, root);

    hud->crosshairTemplate = MakeTemplate("Crosshair", [](Node& marker) {
        UiRect* rect = marker.AddComponent<UiRect>();
        rect->sizeDelta = glm::vec2(st::kCrosshairSize);
        UiImage* image = marker.AddComponent<UiImage>();
        image->sprite = "crosshair";
        image->color = st::kCrosshairColor;
        image->raycastTarget = false;
    });
    hud->uiTouchTemplate = MakeTemplate("TouchMark", [](Node& mark) {
        UiRect* rect = mark.AddComponent<UiRect>();
        rect->sizeDelta = glm::vec2(st::kTouchMarkSize);
        UiImage* image = mark.AddComponent<UiImage>();
        image->sprite = "touch";
        image->color = glm::vec4(1.0f, 1.0f, 1.0f, 0.6f);
        image->raycastTarget = false;
    });
    return hud;
}

}  // namespace hk::siege
