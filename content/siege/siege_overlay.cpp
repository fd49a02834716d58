/*
 * Builds the siege's whole overlay in code and connects it to the HUD and the game controller.
 * Small helpers create a node with its rectangle and add text, an image or a button; the section
 * builders combine them and store in the HUD's fields the parts it has to reach later. Buttons
 * name an operation of their target: the HUD's for opening and closing panels, the game
 * controller's for the match itself. BuildSiegeOverlay runs the sections in drawing order, so
 * moving a call changes what covers what.
 */
#include "content/siege/siege_overlay.h"

#include <string>
#include <utility>
#include <vector>

#include "content/siege/narrow_layout.h"
#include "content/siege/siege_tuning.h"
#include "platform/core/scene.h"
#include "platform/ui/animator.h"
#include "platform/ui/overlay.h"
#include "siege/hud/princess_ui_controller.h"
#include "siege/match/princess_game_controller.h"

namespace hk {

namespace st = siege_tuning;

namespace {

// ---- Building blocks ----

/// An element anchored at one point of its parent (pivot on it), offset by `position` pixels.
UiRect* Element(Scene& scene, NodeHandle parent, const char* name, glm::vec2 anchor,
                glm::vec2 position, glm::vec2 size, glm::vec2 pivot = glm::vec2(0.5f)) {
    NodeHandle n = scene.CreateNode(name, parent);
    UiRect* rect = n->AddComponent<UiRect>();
    // With both anchors on one point, sizeDelta is the element's full size, whatever the size of
    // its parent.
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
    // Replaces the width and x offset given to Element; the height and vertical placement stay as
    // they were. The margins come out equal only with a pivot of 0.5 in x, which is Element's
    // default.
    rect->anchorMin.x = 0.0f;
    rect->anchorMax.x = 1.0f;
    rect->anchoredPosition.x = 0.0f;
    // Between two anchors, sizeDelta is added to the span of the parent: a margin of 50 gives
    // -100, which is 50 less on each side.
    rect->sizeDelta.x = -2.0f * margin;
    return rect;
}

/// The placement of an element stretched across its parent at height `anchorY`.
Placement AcrossAt(float anchorY, float y, float height) {
    // The same geometry as AcrossWidth, but as a value: BuildPanels hands it to NarrowLayout as
    // the placement for an upright screen.
    Placement p;
    p.anchorMin = glm::vec2(0.0f, anchorY);
    p.anchorMax = glm::vec2(1.0f, anchorY);
    p.anchoredPosition = glm::vec2(0.0f, y);
    p.sizeDelta = glm::vec2(-2.0f * st::kPanelMargin, height);
    return p;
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

// An image with raycast on takes the taps that land on it. Pictures that only decorate pass false,
// so taps go through to what lies below.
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
    // A null operation leaves the button without an action. The operation is only a string here,
    // so the compiler will not notice when a method is renamed and this name is not.
    if (operation) button->AddOnClick(target.handle(), operation);
    // The caption has a node of its own that covers the button, so it stays centred at any button
    // size.
    Label(Stretched(scene, rect->nodeHandle(), "Caption"), std::move(caption), st::kButtonFontSize);
    return button;
}

/// A full-screen dimmed panel with a title, hidden until its operation shows it.
UiRect* Panel(Scene& scene, NodeHandle parent, const char* name, std::string title) {
    UiRect* panel = Stretched(scene, parent, name);
    // Raycast stays on, so while a panel is up its dimmed sheet catches the taps meant for
    // whatever lies under it.
    Image(panel, st::kPanelColor);
    // The product comes first: 2 / 3 on its own is integer division and would make the font size
    // 0.
    Label(AcrossWidth(
              Element(scene, panel->nodeHandle(), "Title", {0.5f, 0.78f}, {0, 0}, {1600, 160})),
          std::move(title), st::kTitleFontSize * 2 / 3);
    // Callers go on adding children to the hidden panel; these appear together with it when it is
    // activated.
    panel->node().SetActive(false);
    return panel;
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
    // A pose is a clip whose two keys are equal, looped so that it holds; a move has different
    // keys and plays once.
    AnimatorState state;
    // Copied here and moved from on the next line. The other way round, the state could end up
    // without its name, and the transitions find states by name.
    state.name = name;
    state.clip.name = std::move(name);
    state.clip.length = length;
    state.clip.loop = loop;
    // The paths are the node names BuildGameMenu gives to the menu's children, so both must change
    // together. A move from 0 to 900 takes the left gate to -900, the right one to 900 and the
    // content up by 900.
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
    // With a trigger, the transition waits for that trigger to be set. Without one it follows by
    // itself once the clip has played to its end, which is how a move passes into the pose after
    // it.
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
    // Made on the first call and returned by every later one, so a scene built again uses the same
    // graph.
    static const AnimatorGraphRef graph = [] {
        AnimatorGraph g;
        g.name = "GameMenu";
        // The transitions below refer to these names, so the spelling must match in both places.
        for (const char* trigger : {"CloseGates", "OpenGates"}) {
            AnimatorParameter p;
            p.name = trigger;
            p.type = ParameterType::Trigger;
            g.parameters.push_back(p);
        }
        // Opening ends at the distance where Open stands, and Closing starts from it, so a
        // finished move passes into its pose without a jump.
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

/// One purchase as the overlay offers it: in the upgrades panel and beside a selected side.
struct Offer {
    // An operation of the game controller, used by both buttons of the offer.
    const char* operation;
    // Only shown in the captions. A click passes on the operation and no amount, so changing the
    // price here does not change what is charged.
    int price;
    const char* caption;
    // Node name of the button in the upgrades panel; zoneButton is that of its twin beside a side.
    const char* panelButton;
    const char* shortCaption;
    const char* zoneButton;
};
// The order here is the order on screen, top to bottom, in both places. Both loops that read this
// table count to three, so another entry needs them changed as well.
constexpr Offer kOffers[] = {
    {"AddBowman", kBowmanPrice, "Another bowman on every side", "BuyBowmanButton", "+ Bowman",
     "ZoneBowmanButton"},
    {"UpgradeBowmenFireRate", kFireRateUpgradePrice, "Faster bows on every side",
     "BuyFireRateButton", "+ Fire rate", "ZoneFireRateButton"},
    {"UpgradeBowmenDamage", kDamageUpgradePrice, "Sharper arrows on every side", "BuyDamageButton",
     "+ Damage", "ZoneDamageButton"},
};

void BuildCounters(Scene& scene, NodeHandle root, PrincessUIController& hud) {
    // Each text uses the same point as anchor and pivot, so its offset is measured inwards from
    // that corner or edge: {40, -30} at the top left is 40 to the right and 30 down.
    const glm::vec2 topLeft(0.0f, 1.0f), top(0.5f, 1.0f), topRight(1.0f, 1.0f);
    Label(Element(scene, root, "GoldCaption", topLeft, {40, -30}, {200, 50}, {0, 1}), "Gold",
          st::kCaptionFontSize, st::kGoldColor, TextAlignment::UpperLeft);
    hud.goldText = Label(Element(scene, root, "GoldText", topLeft, {40, -75}, {300, 70}, {0, 1}),
                         "0", st::kCounterFontSize, st::kGoldColor, TextAlignment::UpperLeft);
    hud.timeText = Label(Element(scene, root, "TimeText", top, {0, -30}, {300, 80}, {0.5f, 1}),
                         "0:00", st::kCounterFontSize);
    // The right edge stands at -200 to stay clear of the pause button in the same corner: that is
    // 130 wide and centred at -75, so it reaches as far as -140.
    hud.bestTimeNameText =
        Label(Element(scene, root, "BestTimeName", topRight, {-200, -30}, {240, 50}, {1, 1}),
              "Best", st::kCaptionFontSize, st::kTextColor, TextAlignment::UpperRight);
    hud.bestTimeText =
        Label(Element(scene, root, "BestTimeText", topRight, {-200, -75}, {240, 70}, {1, 1}),
              "0:00", st::kCounterFontSize, st::kTextColor, TextAlignment::UpperRight);

    Label(Element(scene, root, "FearCaption", topLeft, {40, -160}, {200, 50}, {0, 1}), "Fear",
          st::kCaptionFontSize, st::kFearColor, TextAlignment::UpperLeft);
    UiRect* fear = Element(scene, root, "FearSlider", topLeft, {40, -205}, {360, 36}, {0, 1});
    Image(fear, glm::vec4(0.1f, 0.08f, 0.1f, 0.7f), "slider", false);
    hud.fearSlider = fear->node().AddComponent<UiSlider>();
    hud.fearSlider->interactable = false;  // it shows fear; the player cannot set it
}

void BuildPlayButtons(Scene& scene, NodeHandle root, PrincessGameController& controller,
                      PrincessUIController& hud) {
    const glm::vec2 square(130.0f, 110.0f);
    Button(scene, root, "PauseButton", "II", {1, 1}, {-75, -75}, hud, "ShowPause", square);
    // Clear of the advert banner's strip along the bottom edge, on narrow screens too.
    Button(scene, root, "UpgradesButton", "Upgrades", {0, 0}, {260, 215}, hud, "ShowUpgrades");

    // The oil button floats beside the face in view; its first child shows the charge.
    UiRect* oil = Element(scene, root, "BoilingOilButton", {1, 0}, {-160, 160},
                          glm::vec2(st::kOilButtonSize));
    Image(oil, glm::vec4(0.15f, 0.1f, 0.08f, 0.9f), "round");
    hud.boilingOilButton = oil->node().AddComponent<UiButton>();
    // Created before the caption, which makes it the button's first child and draws it beneath the
    // text.
    UiRect* fill = Stretched(scene, oil->nodeHandle(), "Charge");
    UiImage* charge = Image(fill, st::kOilColor, "round", false);
    // Fills round the centre like a clock hand, to suit the round button. The image ignores taps,
    // so they reach the button behind it.
    charge->fillMethod = FillMethod::Radial360;
    Label(Stretched(scene, oil->nodeHandle(), "Caption"), "Oil", st::kButtonFontSize);
    hud.boilingOilButton->AddOnClick(controller.handle(), "SpawnBoilingOil");

    // Beside the selected side's platform; no input of this mode selects a side yet.
    UiRect* group = Element(scene, root, "UpgradeButtons", {0, 0}, {0, 0}, {460, 380});
    hud.upgradeButtonsTransform = group;
    const Offer* offer = kOffers;
    for (int i = 0; i < 3; ++i, ++offer) {
        // Hung from the group's top edge, with centres at -60, -185 and -310 in a group 380 high.
        Button(scene, group->nodeHandle(), offer->zoneButton,
               std::string(offer->shortCaption) + "  " + std::to_string(offer->price), {0.5f, 1.0f},
               {0, -60.0f - 125.0f * static_cast<float>(i)}, controller, offer->operation);
    }
    group->node().SetActive(false);
}

void BuildPanels(Scene& scene, NodeHandle root, PrincessGameController& controller,
                 PrincessUIController& hud, NarrowLayout& narrow) {
    // Instructions: a tap anywhere dismisses them and starts the clock.
    UiRect* instructions = Panel(scene, root, "InstructionsPanel", "Defend the princess");
    // The button sits on the panel itself, whose image covers the screen, so a tap at any point
    // counts. The autoplay presses it by the panel's node name.
    instructions->node().AddComponent<UiButton>()->AddOnClick(hud.handle(), "HideInstructions");
    const char* lines[] = {
        "Spiders climb the six faces of the tower. Tap a spider to mark it:",
        "the bowmen of its side shoot at marked spiders only.",
        "Drag to turn round the tower and to raise or lower the view; pinch to zoom.",
        "Kills pay gold for more bowmen and better bows. Pour boiling oil on the face in view.",
        "The first spider to reach the princess ends the siege.",
    };
    // Upright, each line gets room to wrap onto two or three.
    for (int i = 0; i < 5; ++i) {
        // Wide rows are 60 high and 70 apart, so the last stands at -280. Upright they are 140
        // high and 150 apart, down to -600. Either way 10 remains between them, and a change to a
        // height needs its step changed too.
        const float step = static_cast<float>(i);
        UiRect* line = AcrossWidth(Element(scene, instructions->nodeHandle(), "Line", {0.5f, 0.6f},
                                           {0, -70.0f * step}, {1700, 60}));
        Label(line, lines[i], st::kBodyFontSize);
        narrow.Add(*line, AcrossAt(0.6f, -150.0f * step, 140.0f));
    }
    UiRect* tap = AcrossWidth(Element(scene, instructions->nodeHandle(), "TapToBegin",
                                      {0.5f, 0.12f}, {0, 0}, {1200, 70}));
    Label(tap, "Tap to begin", st::kButtonFontSize, st::kGoldColor);
    narrow.Add(*tap, AcrossAt(0.2f, 0.0f, 70.0f));
    hud.instructionsPanel = instructions;

    UiRect* pause = Panel(scene, root, "PausePanel", "Paused");
    // Resuming only puts the panel away and so goes to the HUD; leaving the match is up to the
    // game controller.
    Button(scene, pause->nodeHandle(), "ResumeButton", "Resume", {0.5f, 0.5f}, {0, 40}, hud,
           "HidePause");
    Button(scene, pause->nodeHandle(), "PauseMenuButton", "Menu", {0.5f, 0.5f}, {0, -110},
           controller, "BackToMenu");
    hud.pausePanel = pause;

    UiRect* upgrades = Panel(scene, root, "UpgradesPanel", "Upgrades");
    const Offer* offer = kOffers;
    for (int i = 0; i < 3; ++i, ++offer) {
        // Wide, the centres stand at 90, -40 and -170 with buttons 110 high, leaving 20 between
        // them. Upright they stand at 100, -75 and -250 with a height of 150, leaving 25.
        const float step = static_cast<float>(i);
        UiButton* button = Button(
            scene, upgrades->nodeHandle(), offer->panelButton,
            std::string(offer->caption) + "  -  " + std::to_string(offer->price) + " gold",
            {0.5f, 0.55f}, {0, 90.0f - 130.0f * step}, controller, offer->operation, {1100, 110});
        // Upright, full width and tall enough for a caption on two lines.
        narrow.Add(*button->node().GetComponent<UiRect>(),
                   AcrossAt(0.55f, 100.0f - 175.0f * step, 150.0f));
    }
    Button(scene, upgrades->nodeHandle(), "CloseUpgradesButton", "Back", {0.5f, 0.12f}, {0, 0}, hud,
           "HideUpgrades");
    hud.upgradesPanel = upgrades;

    // The autoplay finds this panel and its restart button by node name, as it does the other
    // panels, so a new name here must be repeated there.
    UiRect* gameOver = Panel(scene, root, "GameOverPanel", "The princess has fallen");
    Label(AcrossWidth(
              Element(scene, gameOver->nodeHandle(), "Survived", {0.5f, 0.6f}, {0, 0}, {1200, 70})),
          "Your time is at the top of the screen", st::kBodyFontSize);
    Button(scene, gameOver->nodeHandle(), "RestartButton", "Play again", {0.5f, 0.4f}, {0, 0},
           controller, "Restart");
    Button(scene, gameOver->nodeHandle(), "GameOverMenuButton", "Menu", {0.5f, 0.4f}, {0, -150},
           controller, "BackToMenu");
    hud.gameOverPanel = gameOver;
}

void BuildWarning(Scene& scene, NodeHandle root, PrincessUIController& hud) {
    UiRect* border = Stretched(scene, root, "WarningBorder");
    // The frame covers the whole screen but must let taps through; otherwise no spider could be
    // marked while the warning is up.
    Image(border, st::kWarningColor, "warning_frame", false);
    // A child of the border, so showing or hiding the border does the same to the notice.
    hud.warningText = Label(AcrossWidth(Element(scene, border->nodeHandle(), "WarningText",
                                                {0.5f, 1.0f}, {0, -140}, {1600, 70})),
                            "The princess panics! A side is down to its last defender.",
                            st::kBodyFontSize, st::kWarningColor);
    hud.warningBorder = border;
    border->node().SetActive(false);
}

void BuildGameMenu(Scene& scene, NodeHandle root, PrincessGameController& controller,
                   PrincessUIController& hud) {
    UiRect* menu = Stretched(scene, root, "GameMenu");
    Animator* gates = menu->node().AddComponent<Animator>(GateAnimations());
    gates->unscaledTime = true;  // the clock is stopped whenever the gates move

    UiRect* left = Stretched(scene, menu->nodeHandle(), "LeftGate");
    // The left gate ends at half the width and the right one begins there, so closed gates meet in
    // the middle on any screen.
    left->anchorMax = glm::vec2(0.5f, 1.0f);
    Image(left, glm::vec4(1.0f), "gate_left");
    UiRect* right = Stretched(scene, menu->nodeHandle(), "RightGate");
    right->anchorMin = glm::vec2(0.5f, 0.0f);
    Image(right, glm::vec4(1.0f), "gate_right");

    // The title and buttons share one node so the animation can lift them together. It is created
    // after the gates, which puts it in front of them.
    UiRect* content = Stretched(scene, menu->nodeHandle(), "MenuContent");
    Label(AcrossWidth(Element(scene, content->nodeHandle(), "GameTitle", {0.5f, 0.72f}, {0, 0},
                              {1400, 160})),
          "Hexkeep", st::kTitleFontSize, st::kGoldColor);
    Label(AcrossWidth(
              Element(scene, content->nodeHandle(), "Subtitle", {0.5f, 0.6f}, {0, 0}, {1400, 70})),
          "Hold the tower. Save the princess.", st::kBodyFontSize);
    Button(scene, content->nodeHandle(), "StartButton", "Start", {0.5f, 0.4f}, {0, 0}, controller,
           "StartGame");
    Button(scene, content->nodeHandle(), "QuitButton", "Quit", {0.5f, 0.4f}, {0, -150}, controller,
           "Quit");
    hud.gameMenuPanel = menu;
}

}  // namespace

// The controller must already be in the scene, because the buttons take its handle while they are
// built. The returned HUD belongs to the overlay's root node.
PrincessUIController* BuildSiegeOverlay(Scene& scene, PrincessGameController& controller) {
    NodeHandle root = scene.CreateNode("Overlay");
    UiCanvas* canvas = root->AddComponent<UiCanvas>();
    canvas->scaleMode = UiScaleMode::ScaleWithScreenSize;
    canvas->referenceResolution = st::kReferenceResolution;
    canvas->matchWidthOrHeight = st::kMatchWidthOrHeight;
    canvas->minUnitPoints = st::kMinUnitPoints;
    root->AddComponent<UiRect>()->Stretch();
    PrincessUIController* hud = root->AddComponent<PrincessUIController>();
    hud->gameController = &controller;
    // Needed before the panels are built, since BuildPanels registers its upright placements with
    // it.
    NarrowLayout* narrow = root->AddComponent<NarrowLayout>();

    // Drawing order is creation order: the markers under everything, the gates over everything.
    hud->informationPanel = Stretched(scene, root, "InformationPanel");
    // Above the markers but below the buttons and panels, so an open panel is drawn over the
    // warning.
    BuildWarning(scene, root, *hud);
    BuildPlayButtons(scene, root, controller, *hud);
    BuildPanels(scene, root, controller, *hud, *narrow);
    BuildCounters(scene, root, *hud);  // over the panels: the game-over panel shows the time
    BuildGameMenu(scene, root, controller, *hud);

    hud->crosshairTemplate = MakeTemplate("Crosshair", [](Node& marker) {
        UiRect* rect = marker.AddComponent<UiRect>();
        rect->sizeDelta = glm::vec2(st::kCrosshairSize);
        UiImage* image = marker.AddComponent<UiImage>();
        image->sprite = "crosshair";
        image->color = st::kCrosshairColor;
        // A marker lies over the spiders; if it took taps, it would block those aimed at a spider
        // beneath it.
        image->raycastTarget = false;
    });
    hud->uiTouchTemplate = MakeTemplate("TouchMark", [](Node& mark) {
        UiRect* rect = mark.AddComponent<UiRect>();
        rect->sizeDelta = glm::vec2(st::kTouchMarkSize);
        UiImage* image = mark.AddComponent<UiImage>();
        image->sprite = "touch";
        image->color = glm::vec4(1.0f, 1.0f, 1.0f, 0.6f);
        // Only a picture as well, so it does not stop touches meant for what it covers.
        image->raycastTarget = false;
    });
    return hud;
}

}  // namespace hk
