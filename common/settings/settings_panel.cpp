#include "common/settings/settings_panel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "common/hud/first_hints.h"
#include "common/settings/settings.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/services/preferences.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"

namespace hk::common {

namespace {

// Shares of a row: its label on the left, then the control, then a slider's value.
constexpr float kLabelShare = 0.42f;
constexpr float kValueShare = 0.18f;
constexpr float kSwitchShare = 0.34f;  // a switch's button, at the right end
constexpr float kKnobRoom = 0.7f;      // of the row's height, kept clear round a slider's ends
constexpr float kHintsShare = 0.6f;    // the last row: "Show hints again", then Back
constexpr float kButtonGapShare = 0.04f;

UiRect* Part(Scene& scene, NodeHandle parent, const char* name) {
    return scene.CreateNode(name, parent)->AddComponent<UiRect>();
}

/// A part spanning `from` to `to` of its row's width, the row's full height.
UiRect* Span(Scene& scene, NodeHandle row, const char* name, float from, float to) {
    UiRect* r = Part(scene, row, name);
    r->anchorMin = glm::vec2(from, 0.0f);
    r->anchorMax = glm::vec2(to, 1.0f);
    r->sizeDelta = glm::vec2(0.0f);
    return r;
}

UiText* Text(UiRect* rect, std::string text, int fontSize, glm::vec4 color,
             TextAlignment alignment) {
    UiText* t = rect->node().AddComponent<UiText>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = alignment;
    return t;
}

UiRect* Row(Scene& scene, NodeHandle board, const char* name, const char* label,
            const SettingsPanelLook& look) {
    UiRect* row = Part(scene, board, name);
    row->anchorMin = row->anchorMax = row->pivot = glm::vec2(0.0f, 1.0f);
    Text(Span(scene, row->nodeHandle(), "Label", 0.0f, kLabelShare), label, look.labelFontSize,
         look.textColor, TextAlignment::MiddleLeft);
    return row;
}

/// A row with a slider and its value; the slider tells the panel as it moves.
void SliderRow(Scene& scene, NodeHandle board, const char* name, const char* label,
               const char* sliderName, SettingsPanel& panel, Ref<UiSlider>& slider,
               Ref<UiText>& value, void (*moved)(Settings&, float)) {
    UiRect* row = Row(scene, board, name, label, panel.look);
    UiRect* track = Span(scene, row->nodeHandle(), sliderName, kLabelShare, 1.0f - kValueShare);
    // Its knob, as wide as a third of the row is tall, stays inside the row's middle part at
    // either end.
    track->sizeDelta.x = -kKnobRoom * panel.look.rowHeight;
    UiSlider* s = track->node().AddComponent<UiSlider>();
    slider = Ref<UiSlider>(s);
    Scene* sc = &scene;
    s->onValueChanged = [sc, moved](float v) { moved(sc->Get<Settings>(), v); };
    value = Ref<UiText>(Text(Span(scene, row->nodeHandle(), "Value", 1.0f - kValueShare, 1.0f), "",
                             panel.look.labelFontSize, panel.look.valueColor,
                             TextAlignment::MiddleRight));
    panel.rows.emplace_back(row);
}

/// A row with a switch: a button at the right end saying "On" or "Off".
UiRect* SwitchRow(Scene& scene, NodeHandle board, const char* name, const char* label,
                  const char* buttonName, SettingsPanel& panel, const char* operation,
                  Ref<UiText>& value) {
    UiRect* row = Row(scene, board, name, label, panel.look);
    UiRect* face = Span(scene, row->nodeHandle(), buttonName, 1.0f - kSwitchShare, 1.0f);
    UiImage* image = face->node().AddComponent<UiImage>();
    image->color = panel.look.buttonColor;
    image->sprite = "button";
    face->node().AddComponent<UiButton>()->AddOnClick(panel.handle(), operation);
    UiRect* caption = Part(scene, face->nodeHandle(), "Caption");
    caption->Stretch();
    value = Ref<UiText>(Text(caption, "", panel.look.labelFontSize, panel.look.textColor,
                             TextAlignment::MiddleCenter));
    panel.rows.emplace_back(row);
    return row;
}

}  // namespace

SettingsPanel::SettingsPanel() {
    Bind("ShowSettings", [this] { Show(); });
    Bind("HideSettings", [this] { Hide(); });
    Bind("ToggleMute", [this] { ToggleMute(); });
    Bind("ToggleVibration", [this] { ToggleVibration(); });
    Bind("ShowHintsAgain", [this] { ShowHintsAgain(); });
}

bool SettingsPanel::shown() const {
    const UiRect* p = panel.get();
    return p && p->node().activeSelf();
}

void SettingsPanel::Show() {
    UiRect* p = panel.get();
    if (!p || shown()) return;
    if (!board) Build();
    p->node().SetActive(true);
    if (UiRect* row = vibrationRow.get())
        row->node().SetActive(scene().Get<Settings>().vibrationAvailable());
    Refresh();
    Layout();
    if (onOpened) onOpened();
}

void SettingsPanel::Hide() {
    UiRect* p = panel.get();
    if (!p || !shown()) return;
    scene().Get<Settings>().Store();
    holding_ = false;
    p->node().SetActive(false);
    if (onClosed) onClosed();
}

void SettingsPanel::ToggleMute() {
    Settings& settings = scene().Get<Settings>();
    settings.SetMuted(!settings.values().muted);
    Refresh();
}

void SettingsPanel::ToggleVibration() {
    Settings& settings = scene().Get<Settings>();
    settings.SetVibration(!settings.values().vibration);
    // Felt as it is switched on, so the player knows what it does.
    settings.Pulse(0.03f);
    Refresh();
}

void SettingsPanel::ShowHintsAgain() {
    common::ShowHintsAgain(scene());
    Refresh();
}

void SettingsPanel::Start() {
    Refresh();
}

void SettingsPanel::Update() {
    // A slider's moves are heard as it moves and stored once no finger holds one (a quick tap on
    // a slider sets it and lets go in one frame).
    const bool held = scene().Get<Overlay>().IsDraggingSlider();
    if (!held) scene().Get<Settings>().Store();
    holding_ = held;
    Refresh();
    Layout();  // the screen may have turned
}

void SettingsPanel::Refresh() {
    const SettingValues& v = scene().Get<Settings>().values();
    auto set = [](const Ref<UiText>& text, std::string s) {
        if (UiText* t = text.get()) t->text = std::move(s);
    };
    set(musicValue, VolumeText(v.musicVolume));
    set(effectsValue, VolumeText(v.effectsVolume));
    set(turnValue, TurnSpeedText(v.cameraTurnSpeed));
    set(muteValue, v.muted ? "On" : "Off");
    set(vibrationValue, v.vibration ? "On" : "Off");
    // Bringing the hints back is worth a press while some have been seen.
    bool seen = false;
    if (const Preferences* prefs = scene().preferences()) {
        for (const auto& [key, value] : prefs->values()) {
            seen = seen || (key.starts_with(kHintKeyPrefix) && value != 0.0f);
        }
    }
    set(hintsValue, seen ? "Show hints again" : "Hints to come");
    if (UiButton* b = hintsButton.get()) b->interactable = seen;
    // The sliders show the settings unless the finger holds one.
    if (scene().Get<Overlay>().IsDraggingSlider()) return;
    if (UiSlider* s = musicSlider.get()) s->value = v.musicVolume;
    if (UiSlider* s = effectsSlider.get()) s->value = v.effectsVolume;
    if (UiSlider* s = turnSlider.get()) s->value = SliderValueOfTurnSpeed(v.cameraTurnSpeed);
}

void SettingsPanel::Layout() {
    UiRect* space = area.get();
    UiRect* b = board.get();
    if (!space || !b) return;
    std::vector<UiRect*> shownRows;
    for (const Ref<UiRect>& r : rows) {
        if (UiRect* row = r.get(); row && row->node().activeSelf()) shownRows.push_back(row);
    }
    if (shownRows.empty()) return;
    const SettingsPanelLook& l = look;
    const Rect room = space->layoutRect();
    // Two columns where the screen is wider than tall.
    const int columns = room.size.x > room.size.y ? 2 : 1;
    const int perColumn = static_cast<int>((shownRows.size() + columns - 1) / columns);
    const float fc = static_cast<float>(columns), fr = static_cast<float>(perColumn);
    const float across = room.size.x - 2.0f * (l.margin + l.padding) - (fc - 1.0f) * l.columnGap;
    const float width = std::max(0.0f, std::min(l.rowWidth, across / fc));
    // Rows a little lower where they would run off a short window (a phone's split screen), down
    // to half their height: every one stays on the screen.
    const float fits =
        (room.size.y - 2.0f * l.padding - l.titleHeight - (fr - 1.0f) * l.rowGap) / fr;
    const float rowHeight = std::clamp(fits, 0.5f * l.rowHeight, l.rowHeight);
    const glm::vec2 size(
        fc * width + (fc - 1.0f) * l.columnGap + 2.0f * l.padding,
        l.titleHeight + fr * rowHeight + (fr - 1.0f) * l.rowGap + 2.0f * l.padding);
    b->anchorMin = b->anchorMax = b->pivot = glm::vec2(0.5f);
    b->anchoredPosition = glm::vec2(0.0f);
    b->sizeDelta = size;
    if (UiRect* t = title.get()) {
        t->anchorMin = glm::vec2(0.0f, 1.0f);
        t->anchorMax = glm::vec2(1.0f, 1.0f);
        t->pivot = glm::vec2(0.5f, 1.0f);
        t->anchoredPosition = glm::vec2(0.0f, -l.padding);
        t->sizeDelta = glm::vec2(-2.0f * l.padding, l.titleHeight);
    }
    for (size_t i = 0; i < shownRows.size(); ++i) {
        const auto column = static_cast<float>(static_cast<int>(i) / perColumn);
        const auto line = static_cast<float>(static_cast<int>(i) % perColumn);
        UiRect* row = shownRows[i];
        row->anchoredPosition =
            glm::vec2(l.padding + column * (width + l.columnGap),
                      -(l.padding + l.titleHeight + line * (rowHeight + l.rowGap)));
        row->sizeDelta = glm::vec2(width, rowHeight);
    }
}

void SettingsPanel::Describe(Fields& f) {
    f("panel", panel);
    f("board", board);
    f("musicSlider", musicSlider);
    f("effectsSlider", effectsSlider);
    f("turnSlider", turnSlider);
    f("vibrationRow", vibrationRow);
    f("holding", holding_);
}

void SettingsPanel::Build() {
    // Made the first time the panel opens: a game played without it never walks its controls.
    Scene& sc = scene();
    UiRect* content = Part(sc, nodeHandle(), "Content");
    content->Stretch();
    content->fillSafeArea = true;
    area = content;
    UiRect* rowsBoard = Part(sc, content->nodeHandle(), "Board");
    board = rowsBoard;
    if (look.boardColor.a > 0.0f) {
        UiImage* image = rowsBoard->node().AddComponent<UiImage>();
        image->color = look.boardColor;
        image->sprite = "panel";
    }
    const NodeHandle at = rowsBoard->nodeHandle();
    UiRect* heading = Part(sc, at, "Title");
    title = heading;
    Text(heading, "Settings", look.titleFontSize, look.textColor, TextAlignment::MiddleCenter);

    SliderRow(sc, at, "MusicRow", "Music", "MusicSlider", *this, musicSlider, musicValue,
              [](Settings& s, float v) { s.SetMusicVolume(v, false); });
    SliderRow(sc, at, "EffectsRow", "Effects", "EffectsSlider", *this, effectsSlider, effectsValue,
              [](Settings& s, float v) { s.SetEffectsVolume(v, false); });
    SwitchRow(sc, at, "MuteRow", "Mute", "MuteButton", *this, "ToggleMute", muteValue);
    vibrationRow = SwitchRow(sc, at, "VibrationRow", "Vibration", "VibrationButton", *this,
                             "ToggleVibration", vibrationValue);
    SliderRow(sc, at, "TurnRow", "Camera turn", "TurnSlider", *this, turnSlider, turnValue,
              [](Settings& s, float v) { s.SetCameraTurnSpeed(TurnSpeedAt(v), false); });

    // The last row: the first-time hints brought back, and Back.
    UiRect* last = Part(sc, at, "BackRow");
    last->anchorMin = last->anchorMax = last->pivot = glm::vec2(0.0f, 1.0f);
    auto button = [&](const char* name, float from, float to, const char* operation) {
        UiRect* face = Span(sc, last->nodeHandle(), name, from, to);
        UiImage* image = face->node().AddComponent<UiImage>();
        image->color = look.buttonColor;
        image->sprite = "button";
        UiButton* b = face->node().AddComponent<UiButton>();
        b->AddOnClick(handle(), operation);
        UiRect* caption = Part(sc, face->nodeHandle(), "Caption");
        caption->Stretch();
        return std::pair{
            b, Text(caption, "", look.labelFontSize, look.textColor, TextAlignment::MiddleCenter)};
    };
    const auto [hints, hintsCaption] =
        button("ShowHintsButton", 0.0f, kHintsShare, "ShowHintsAgain");
    hintsButton = Ref<UiButton>(hints);
    hintsValue = Ref<UiText>(hintsCaption);
    button("SettingsBackButton", kHintsShare + kButtonGapShare, 1.0f, "HideSettings").second->text =
        "Back";
    rows.emplace_back(last);
}

SettingsPanel* BuildSettingsPanel(
    Scene& scene, NodeHandle parent, const SettingsPanelLook& look,
    std::initializer_list<std::pair<std::string_view, std::string_view>> byChild) {
    // What is there already gives way to what comes now.
    std::vector<UiRect*> under;
    for (int i = 0; i < parent->childCount(); ++i) {
        Node* child = parent->child(i).get();
        for (const auto& [name, part] : byChild) {
            if (child && child->name == name) child = child->FindChild(part).get();
        }
        if (UiRect* rect = child ? child->GetComponent<UiRect>() : nullptr) under.push_back(rect);
    }

    UiRect* backdrop = Part(scene, parent, "SettingsPanel");
    backdrop->Stretch();
    UiImage* dim = backdrop->node().AddComponent<UiImage>();
    dim->color = look.backdropColor;  // it also keeps presses off what is under it
    const NodeHandle root = backdrop->nodeHandle();
    SettingsPanel* panel = root->AddComponent<SettingsPanel>();
    panel->look = look;
    panel->panel = backdrop;

    for (UiRect* rect : under) rect->givesWayTo.push_back(root);
    root->SetActive(false);
    return panel;
}

}  // namespace hk::common
