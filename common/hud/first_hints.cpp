/*
 * Runs a queue of one-line lessons on a single card. Due moves a New hint to Waiting, Step shows
 * the front of the queue and times it, and Learnt, Dismiss or the timeout marks it Seen and writes
 * that to the preferences. Interrupt puts waiting and shown hints back to New. states_ runs
 * parallel to hints, and shown_ and waiting_ hold indices into both, so the list's order must not
 * change once play has begun.
 */
#include "common/hud/first_hints.h"

#include <algorithm>
#include <string>

#include "common/stored_values.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/services/preferences.h"
#include "platform/ui/overlay.h"

namespace hk::common {

namespace {

constexpr float kSeen = 1.0f;
constexpr float kNotSeen = 0.0f;

}  // namespace

bool HintSeen(const Preferences* prefs, std::string_view key) {
    // Without a store no hint counts as seen here; states_ alone then remembers, until the next
    // Reload.
    if (!prefs || !prefs->HasKey(key)) return false;
    const float v = prefs->GetFloat(key);
    if (v == kSeen || v == kNotSeen) return v == kSeen;
    ReportUnusableStoredValue(key, v, "0 (not seen) or 1 (seen)", "not seen: the hint shows");
    return false;
}

void ShowHintsAgain(Scene& scene) {
    std::vector<FirstHints*> all;
    scene.ForEachNode([&all](Node& n) {
        if (FirstHints* h = n.GetComponent<FirstHints>()) all.push_back(h);
    });
    if (Preferences* prefs = scene.preferences()) {
        // Every mode's hints, not only this scene's: the other mode reads them when it opens.
        std::vector<std::string> keys;
        for (const auto& [key, value] : prefs->values()) {
            // Keys are copied out before any write, since SetFloat changes the store this loop
            // walks. An unusable value such as 0.5 is picked up too and goes back to 0.
            if (key.starts_with(kHintKeyPrefix) && value != kNotSeen) keys.push_back(key);
        }
        for (const std::string& key : keys) prefs->SetFloat(key, kNotSeen);
    }
    for (FirstHints* h : all) h->Reload();
}

// ---- The sequence ----

FirstHints::FirstHints() {
    Bind("DismissHint", [this] { Dismiss(); });
}

void FirstHints::Start() {
    Reload();
    PutAway();
}

void FirstHints::Reload() {
    // Hints past the old end start as New. Waiting and shown hints keep their state unless the
    // store now has them as seen.
    states_.resize(hints.size(), State::New);
    const Preferences* prefs = scene().preferences();
    for (int i = 0; i < count(); ++i) {
        State& s = states_[static_cast<size_t>(i)];
        if (HintSeen(prefs, hints[static_cast<size_t>(i)].key)) {
            if (shown_ == i) PutAway();
            std::erase(waiting_, i);
            s = State::Seen;
        } else if (s == State::Seen) {
            s = State::New;
        }
    }
}

FirstHints::State FirstHints::state(int index) const {
    if (!Valid(index) || static_cast<size_t>(index) >= states_.size()) return State::New;
    return states_[static_cast<size_t>(index)];
}

bool FirstHints::allSeen() const {
    return states_.size() == hints.size() &&
           std::all_of(states_.begin(), states_.end(), [](State s) { return s == State::Seen; });
}

// resting_ latches when every hint is seen and clears on the next call that finds one unseen, so
// only that call sets afresh to true. On a false return afresh is left as it was.
bool FirstHints::Watching(bool* afresh) {
    if (allSeen()) {
        resting_ = true;
        return false;
    }
    if (afresh) *afresh = resting_;
    resting_ = false;
    return true;
}

void FirstHints::Due(int index) {
    if (!Valid(index)) return;
    // Covers a call made before Start, or after hints changed size, when indexing states_ could
    // run past its end.
    if (states_.size() != hints.size()) Reload();
    State& s = states_[static_cast<size_t>(index)];
    if (s != State::New) return;
    s = State::Waiting;
    waiting_.push_back(index);
}

void FirstHints::Learnt(int index) {
    if (!Valid(index)) return;
    if (states_.size() != hints.size()) Reload();
    if (states_[static_cast<size_t>(index)] == State::Seen) return;
    // Only a hint taken off the card starts the gap; one still waiting, or not yet due, goes
    // straight to Seen.
    if (shown_ == index) {
        PutAway();
        gap_ = gapSeconds;
    }
    std::erase(waiting_, index);
    Remember(index);
}

void FirstHints::Dismiss() {
    if (shown_ < 0) return;
    // Copied first, because PutAway sets shown_ to -1.
    const int index = shown_;
    PutAway();
    gap_ = gapSeconds;
    Remember(index);
}

void FirstHints::Interrupt() {
    // Back to New rather than Seen, so Due can queue them again; nothing is written to the store.
    for (int index : waiting_) states_[static_cast<size_t>(index)] = State::New;
    waiting_.clear();
    if (shown_ >= 0) {
        states_[static_cast<size_t>(shown_)] = State::New;
        PutAway();
    }
    gap_ = 0.0f;
}

void FirstHints::Step(float dt, bool playing) {
    UiRect* c = card.get();
    if (!playing) {
        // Only the card is hidden: shown_, shownFor_ and gap_ keep their values for the next
        // playing step.
        if (c && c->node().activeSelf()) c->node().SetActive(false);
        return;
    }
    if (shown_ >= 0) {
        if (c && !c->node().activeSelf()) c->node().SetActive(true);
        Fit();
        shownFor_ += dt;
        if (shownFor_ >= showSeconds) {
            const int index = shown_;
            PutAway();
            gap_ = gapSeconds;
            Remember(index);
        }
        return;
    }
    // The step that uses up the gap shows nothing itself: with a gap of 1 s and steps of 0.25 s,
    // the fifth step after a hint goes shows the next.
    if (gap_ > 0.0f) {
        gap_ -= dt;
        return;
    }
    if (!waiting_.empty()) {
        const int index = waiting_.front();
        waiting_.erase(waiting_.begin());
        Show(index);
    }
}

void FirstHints::Remember(int index) {
    states_[static_cast<size_t>(index)] = State::Seen;
    if (Preferences* prefs = scene().preferences()) {
        prefs->SetFloat(hints[static_cast<size_t>(index)].key, kSeen);
    }
}

void FirstHints::Show(int index) {
    states_[static_cast<size_t>(index)] = State::Shown;
    shown_ = index;
    shownFor_ = 0.0f;
    if (UiText* t = text.get()) t->text = hints[static_cast<size_t>(index)].text;
    if (UiRect* c = card.get()) c->node().SetActive(true);
    Fit();
}

// Leaves states_ alone; a caller that drops a shown hint sets its next state itself.
void FirstHints::PutAway() {
    shown_ = -1;
    shownFor_ = 0.0f;
    if (UiRect* c = card.get()) c->node().SetActive(false);
}

void FirstHints::Fit() {
    UiRect* c = card.get();
    const UiRect* a = area.get();
    if (!c || !a) return;
    // With a margin of 30, an area 800 wide gives a card of 740, one 1200 wide stops at the
    // default 1000, and one 40 wide gives 0 rather than -20.
    const float room = a->layoutRect().size.x - 2.0f * look.margin;
    c->sizeDelta.x = std::max(0.0f, std::min(look.maxWidth, room));
}

void FirstHints::Describe(Fields& f) {
    std::vector<std::string> keys;
    for (const Hint& h : hints) keys.push_back(h.key);
    f("hints", keys);
    f("area", area);
    f("card", card);
    f("text", text);
    f("showSeconds", showSeconds);
    f("gapSeconds", gapSeconds);
    f("states", states_);
    f("waiting", waiting_);
    f("shown", shown_);
    f("shownFor", shownFor_);
    f("gap", gap_);
    f("resting", resting_);
}

// ---- The card ----

FirstHints* BuildFirstHints(Scene& scene, UiRect& area, const HintCardLook& look,
                            std::vector<Hint> hints) {
    NodeHandle holder = scene.CreateNode("FirstHints", area.nodeHandle());
    holder->AddComponent<UiRect>()->Stretch();
    FirstHints* first = holder->AddComponent<FirstHints>();
    first->hints = std::move(hints);
    first->look = look;
    first->area = &area;

    NodeHandle cardNode = scene.CreateNode("HintCard", holder);
    UiRect* card = cardNode->AddComponent<UiRect>();
    card->anchorMin = card->anchorMax = card->pivot = glm::vec2(0.5f, 1.0f);
    card->anchoredPosition = glm::vec2(0.0f, -look.margin);
    card->sizeDelta = glm::vec2(look.maxWidth, look.height);
    UiImage* back = cardNode->AddComponent<UiImage>();
    back->color = look.cardColor;
    back->sprite = "rounded";
    back->raycastTarget = false;  // a touch on the card reaches the game
    first->card = card;

    NodeHandle textNode = scene.CreateNode("HintText", cardNode);
    UiRect* textBox = textNode->AddComponent<UiRect>();
    textBox->Stretch();
    textBox->pivot = glm::vec2(0.0f, 0.5f);
    textBox->anchoredPosition = glm::vec2(look.padding, 0.0f);
    // Leaves padding left of the text and room for the close control on its right: with the
    // defaults, 110 + 48 = 158 off the card's width and 32 off its height.
    textBox->sizeDelta = glm::vec2(-(look.closeSize + 3.0f * look.padding), -2.0f * look.padding);
    UiText* text = textNode->AddComponent<UiText>();
    text->fontSize = look.fontSize;
    text->color = look.textColor;
    text->alignment = TextAlignment::MiddleLeft;
    first->text = text;

    NodeHandle closeNode = scene.CreateNode("HintCloseButton", cardNode);
    UiRect* close = closeNode->AddComponent<UiRect>();
    close->anchorMin = close->anchorMax = close->pivot = glm::vec2(1.0f, 0.5f);
    // Half the spare height, 5 with the defaults, so the gap at the right equals those above and
    // below.
    close->anchoredPosition = glm::vec2(-0.5f * (look.height - look.closeSize), 0.0f);
    close->sizeDelta = glm::vec2(look.closeSize);
    UiImage* face = closeNode->AddComponent<UiImage>();
    face->color = look.closeColor;
    face->sprite = "button";
    closeNode->AddComponent<UiButton>()->AddOnClick(first->handle(), "DismissHint");
    NodeHandle iconNode = scene.CreateNode("Icon", closeNode);
    UiRect* icon = iconNode->AddComponent<UiRect>();
    icon->Stretch();
    icon->sizeDelta = glm::vec2(-0.5f * look.closeSize);
    UiImage* cross = iconNode->AddComponent<UiImage>();
    cross->color = look.textColor;
    cross->sprite = "icon_close";
    cross->raycastTarget = false;

    cardNode->SetActive(false);
    return first;
}

}  // namespace hk::common
