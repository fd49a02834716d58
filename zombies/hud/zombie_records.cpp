/*
 * Adds this visit's counts to the records that stood in the preferences when the visit began, and
 * keeps the store and the labels in step with the sum. Start has to run before anything stores,
 * because the starting figures it reads go into each total written. As those figures then stay
 * fixed, a store writes whole totals rather than increments, and repeating it counts nothing
 * twice. Update redraws through Refresh and stores when the wave rises; the leave panel's
 * operations and the scene's end store as well.
 */
#include "zombies/hud/zombie_records.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/stored_values.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/services/preferences.h"
#include "platform/ui/overlay.h"
#include "zombies/match/game_controller.h"
#include "zombies/scene/zombie_tally.h"

namespace hk::zombies {

namespace {

int ReadTotal(const Preferences* prefs, const char* key) {
    return common::ReadStoredCount(prefs, key, 0, kMostCounted, 0, "0");
}

// The range starts at 1, so a result of 0 means that no usable wave is stored; Store relies on
// this.
int ReadBest(const Preferences* prefs) {
    return common::ReadStoredCount(prefs, kBestWaveKey, 1, kMostCounted, 0, "no best wave");
}

// Adds in 64 bits so that the sum cannot overflow before it is capped: 16777210 and 10 give
// 16777216.
int Sum(int a, int b) {
    return static_cast<int>(std::min<int64_t>(int64_t{a} + b, kMostCounted));
}

/// "1 kill", "141 kills".
std::string Count(int n, const char* one, const char* many) {
    return FormatInt(n) + " " + (n == 1 ? one : many);
}

/// A total, written only when it says something new: a missing key stays missing while it is 0.
void Keep(Preferences& prefs, const char* key, int value) {
    const float v = static_cast<float>(value);
    // Comparing floats exactly works because totals are capped where a float still holds each
    // whole number. An unusable value under an existing key differs from the total, so it is
    // replaced even by 0.
    if (prefs.HasKey(key) ? prefs.GetFloat(key) != v : value != 0) prefs.SetFloat(key, v);
}

}  // namespace

ZombieRecords::ZombieRecords() {
    Bind("ShowLeavePanel", [this] { ShowLeavePanel(); });
    Bind("HideLeavePanel", [this] { HideLeavePanel(); });
    Bind("LeaveForTheSiege", [this] { Leave(); });
}

void ZombieRecords::Start() {
    const Preferences* prefs = scene().preferences();
    bestBefore_ = ReadBest(prefs);
    totalsBefore_ = {ReadTotal(prefs, kKillsKey), ReadTotal(prefs, kCreditsEarnedKey),
                     ReadTotal(prefs, kTurretsBuiltKey)};
    // Starting from the current wave keeps the first Update from storing a wave that was not
    // reached during play.
    if (const GameController* m = match.get()) lastWave_ = m->waveNumber;
    Refresh();
}

int ZombieRecords::bestWave() const {
    const GameController* m = match.get();
    // What is stored now too: another game on the device may have gone further meanwhile.
    return std::max({bestBefore_, ReadBest(scene().preferences()), m ? m->waveNumber : 0});
}

ZombieTallyCounts ZombieRecords::visit() const {
    const ZombieTally& tally = scene().Get<ZombieTally>();
    const GameController* m = match.get();
    return {tally.zombiesKilled, m ? m->earnedCredits() : 0, tally.turretsBuilt};
}

ZombieTallyCounts ZombieRecords::totals() const {
    const ZombieTallyCounts v = visit();
    return {Sum(totalsBefore_.kills, v.kills), Sum(totalsBefore_.creditsEarned, v.creditsEarned),
            Sum(totalsBefore_.turretsBuilt, v.turretsBuilt)};
}

void ZombieRecords::Store() {
    Preferences* prefs = scene().preferences();
    const GameController* m = match.get();
    // Without a match the wave and the earned credits are unknown, so nothing is written.
    if (!prefs || !m) return;
    // Kept as the best time is: the larger of this visit's and what is stored, whichever game
    // saves last. A stored value that is no wave is put right instead.
    const int wave = std::min(m->waveNumber, kMostCounted);
    // A stored 20000000 is beyond the limit and reads as 0, yet StoreLarger would keep it as the
    // larger number; hence the plain overwrite.
    if (prefs->HasKey(kBestWaveKey) && ReadBest(prefs) == 0) {
        prefs->SetFloat(kBestWaveKey, static_cast<float>(wave));
    } else {
        prefs->StoreLarger(kBestWaveKey, static_cast<float>(wave));
    }
    const ZombieTallyCounts all = totals();
    Keep(*prefs, kKillsKey, all.kills);
    Keep(*prefs, kCreditsEarnedKey, all.creditsEarned);
    Keep(*prefs, kTurretsBuiltKey, all.turretsBuilt);
}

void ZombieRecords::Update() {
    if (const GameController* m = match.get(); m && m->waveNumber > lastWave_) {
        lastWave_ = m->waveNumber;
        Store();
    }
    Refresh();
}

void ZombieRecords::OnQuit() {
    Store();
}

void ZombieRecords::ShowLeavePanel() {
    Store();
    // Only the change from closed to open pauses the match; a second call just stores and
    // refreshes.
    if (UiRect* panel = leavePanel.get(); panel && !panel->node().activeSelf()) {
        panel->node().SetActive(true);
        if (GameController* m = match.get()) m->PauseGame();
    }
    // Comes after the panel is activated, since Refresh fills the panel's texts only while it is
    // open.
    Refresh();
}

void ZombieRecords::HideLeavePanel() {
    // Does nothing when the panel is already closed, so a stray call cannot restart a match that
    // something else paused.
    if (UiRect* panel = leavePanel.get(); panel && panel->node().activeSelf()) {
        panel->node().SetActive(false);
        if (GameController* m = match.get()) m->UnpauseGame();
    }
}

void ZombieRecords::Leave() {
    Store();
    if (leave) leave();
}

void ZombieRecords::Refresh() {
    const GameController* m = match.get();
    if (!m) return;
    const ZombieTallyCounts v = visit();
    const UiText* line = tallyText.get();
    const UiCanvas* canvas = nullptr;
    // Climbs from the tally label to the nearest canvas above it; with none found, the long tally
    // is used.
    for (const Node* n = line ? &line->node() : nullptr; n && !canvas; n = n->parent().get())
        canvas = n->GetComponent<UiCanvas>();
    const bool wide = !canvas || canvas->canvasRect().size.x >= longTallyFromWidth;
    const UiRect* panel = leavePanel.get();
    const bool leaving = panel && panel->node().activeSelf();
    // The texts are written again only when something they say has changed.
    const Shown now{bestWave(), m->waveNumber, v, wide, leaving};
    // The totals need no place in the comparison: they change only with the visit's tally. The
    // initial -1 values make the first call write.
    if (now == shown_) return;
    shown_ = now;

    if (UiText* t = bestWaveText.get()) t->text = "Best wave " + FormatInt(now.best);
    if (UiText* t = tallyText.get()) {
        t->text = Count(v.kills, "kill", "kills") + " · " +
                  (wide ? Count(v.creditsEarned, "credit earned", "credits earned") + " · " : "") +
                  FormatInt(v.turretsBuilt) + " built";
    }
    if (!leaving) return;
    const std::array<int, 4> values = {m->waveNumber, v.kills, v.creditsEarned, v.turretsBuilt};
    for (size_t i = 0; i < values.size(); ++i) {
        if (UiText* t = leaveValues[i].get()) t->text = FormatInt(values[i]);
    }
    if (UiText* t = leaveBest.get()) {
        const int best = now.best;
        // With 10 stored at the start, reaching 12 is a new best, and stays so once 12 is stored.
        // If another game has stored 15 meanwhile, the panel shows "Best wave 15" instead.
        const bool newBest = m->waveNumber > bestBefore_ && m->waveNumber >= best;
        t->text = newBest ? "New best wave!" : "Best wave " + FormatInt(best);
        t->color = newBest ? bestColor : tallyColor;
    }
    if (UiText* t = leaveTotals.get()) {
        const ZombieTallyCounts all = totals();
        t->text = "All defences:\n" + Count(all.kills, "kill", "kills") + " · " +
                  Count(all.creditsEarned, "credit", "credits") + " · " +
                  Count(all.turretsBuilt, "turret", "turrets");
    }
}

void ZombieRecords::Describe(Fields& f) {
    f("match", match);
    f("bestWaveText", bestWaveText);
    f("tallyText", tallyText);
    f("leavePanel", leavePanel);
    f("leaveTitle", leaveTitle);
    f("leaveValues", leaveValues);
    f("leaveBest", leaveBest);
    f("leaveTotals", leaveTotals);
    f("longTallyFromWidth", longTallyFromWidth);
    f("bestBefore", bestBefore_);
    f("totalsBefore", std::array<int, 3>{totalsBefore_.kills, totalsBefore_.creditsEarned,
                                         totalsBefore_.turretsBuilt});
    f("lastWave", lastWave_);
}

}  // namespace hk::zombies
