/*
 * Fills in the game-over panel once it is up and holds its buttons back for a moment. Update polls
 * the panel: while it is down, the stored best time is re-read on each call; while it is up, the
 * tally is rewritten on each call and ShowResult runs once. ShowResult may also be called
 * directly; shown_ turns further calls into no-ops until Update has seen the panel down. The old
 * best has to be captured before the match stores its time, and ShowResult has to come after.
 */
#include "siege/hud/game_over_summary.h"

#include <algorithm>
#include <functional>

#include "common/settings/settings.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/services/preferences.h"
#include "platform/ui/overlay.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/hud/princess_ui_controller.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_tower.h"
#include "siege/scene/siege_summary.h"
#include "siege/scene/tuning.h"

namespace hk::siege {

namespace st = tuning;

namespace {
constexpr char kBestTimeKey[] = "BestTime";
}  // namespace

// Walks the panel's whole subtree without looking at whether a child is active, and writes the
// same flag to each button found. A button switched off for a reason of its own is therefore
// switched on again when the wait ends.
void GameOverSummary::SetButtonsInteractable(bool interactable) {
    const UiRect* panel = gameOverPanel.get();
    if (!panel) return;
    const std::function<void(Node&)> each = [&](Node& n) {
        for (UiButton* button : n.GetComponents<UiButton>()) button->interactable = interactable;
        for (int i = 0; i < n.childCount(); ++i) {
            if (Node* c = n.child(i).get()) each(*c);
        }
    };
    each(panel->node());
}

void GameOverSummary::Update() {
    const UiRect* panel = gameOverPanel.get();
    const bool shown = panel && panel->node().activeSelf();
    const Preferences* prefs = scene().preferences();
    // Unscaled time goes on while the game clock is stopped behind the panel; scaled time could
    // leave the buttons waiting for good.
    const float now = static_cast<float>(scene().clock().unscaledTime);
    const PrincessGameController* match = controller.get();
    // Another game on the device stored a best time of its own: the HUD shows what is stored.
    if (prefs && prefs->changesFromElsewhere() != changesSeen_) {
        // Marked as seen before the cast, so a HUD of another type or a missing match skips the
        // refresh without retrying it.
        changesSeen_ = prefs->changesFromElsewhere();
        if (auto* hud =
                dynamic_cast<PrincessUIController*>(match ? match->uiController.get() : nullptr))
            hud->UpdateBestTimeAmount();
    }
    if (!shown) {
        shown_ = false;
        // The panel went down before its wait ran out: the buttons are freed now, so they do not
        // stay refused.
        if (buttonsWaitUntil_ >= 0.0f) {
            buttonsWaitUntil_ = -1.0f;
            SetButtonsInteractable(true);
        }
        // A stored 0 counts as no best time, as it does on the HUD.
        hadBest_ = prefs && prefs->HasKey(kBestTimeKey) && prefs->GetFloat(kBestTimeKey) > 0.0f;
        bestBefore_ = hadBest_ ? prefs->GetFloat(kBestTimeKey) : 0.0f;
        return;
    }
    // A spider killed behind the panel, at the stopped clock's pace, still counts.
    ShowTally();
    if (shown_) {
        if (buttonsWaitUntil_ >= 0.0f && now >= buttonsWaitUntil_) {
            buttonsWaitUntil_ = -1.0f;
            SetButtonsInteractable(true);
        }
        return;
    }
    ShowResult();
}

void GameOverSummary::ShowResult() {
    if (shown_) return;
    const Preferences* prefs = scene().preferences();
    const float now = static_cast<float>(scene().clock().unscaledTime);
    const PrincessGameController* match = controller.get();
    shown_ = true;
    // A press that landed as the panel came up is refused at its release.
    buttonsWaitUntil_ = now + st::kGameOverButtonsWait;
    SetButtonsInteractable(false);
    scene().Get<common::Settings>().Pulse(st::kGameOverPulse);
    const float time = match ? match->survivalTime() : 0.0f;
    // The store's best after the match stored its time: higher when another game beat it.
    const float stored = prefs ? prefs->GetFloat(kBestTimeKey) : 0.0f;
    // A tie is not a new best. With 90 before the match and a time of 100 stored as 100, 100 > 90
    // holds and 100 > 100 does not, so it is new; if another game has stored 120, it is not, and
    // the label shows the 120 as the best.
    newBest_ = (!hadBest_ || time > bestBefore_) && !(stored > time);
    if (UiText* t = survivalText.get()) t->text = ClockText(time);
    if (UiText* t = bestText.get()) {
        t->text = newBest_ ? "New best!" : "Best " + ClockText(std::max(bestBefore_, stored));
        t->color = newBest_ ? st::kGoldColor : st::kDimTextColor;
    }
}

void GameOverSummary::ShowTally() {
    const PrincessGameController* match = controller.get();
    if (!match) return;
    const MatchTally& t = match->matchTally();
    int lost = 0;
    if (const PrincessTower* tower = match->towerScript.get()) {
        // Sides without a zone, or whose zone lacks the component, add nothing.
        for (int side = 0; side < 6; ++side) {
            const Node* zone = tower->GetUpgradeZone(side).get();
            const UpgradeZone* z = zone ? zone->GetComponent<UpgradeZone>() : nullptr;
            if (z) lost += z->defendersLost();
        }
    }
    const SiegeTally* spiders = tally.get();
    // The values follow the order of Row, which tallyValues shares; a row added to the enum needs
    // its value at the same place here.
    const std::array<std::string, kRows> values = {
        spiders ? FormatInt(spiders->killed()) : "0",
        FormatInt(t.goldEarned),
        FormatInt(t.goldSpent),
        FormatInt(t.oilPoured),
        FormatInt(lost),
        // Sides are counted from 1 for players.
        t.fellOnSide >= 0 ? FormatInt(t.fellOnSide + 1) : "-",
    };
    for (size_t i = 0; i < values.size(); ++i) {
        if (UiText* label = tallyValues[i].get()) label->text = values[i];
    }
    if (UiText* label = killedByKind.get(); label && spiders) {
        label->text = FormatInt(spiders->killed(SiegeTally::kNormal)) + " normal · " +
                      FormatInt(spiders->killed(SiegeTally::kFast)) + " fast · " +
                      FormatInt(spiders->killed(SiegeTally::kBig)) + " big · " +
                      FormatInt(spiders->killed(SiegeTally::kBoss)) + " boss";
    }
}

void GameOverSummary::Describe(Fields& f) {
    f("gameOverPanel", gameOverPanel);
    f("controller", controller);
    f("tally", tally);
    f("tallyValues", tallyValues);
    f("killedByKind", killedByKind);
    f("survivalText", survivalText);
    f("bestText", bestText);
    f("newBest", newBest_);
    f("bestBefore", bestBefore_);
}

}  // namespace hk::siege
