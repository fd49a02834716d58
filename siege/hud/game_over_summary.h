#pragma once
// The game-over panel's result: how long the princess held out, and the best time, or "New
// best!" when this match beat the one stored (or is the first one stored). The best time from
// before the match is remembered while the panel is down, since the match stores the new one as
// the panel comes up. Beside it, the match's tally: the spiders killed (and of which kinds), the
// gold earned and spent, the oil poured, the defenders lost and the side the princess fell on.
// It also keeps the HUD's best time up to date when another game on the device (another window
// or browser tab) stores a better one. The panel's buttons take no tap for its first half second
// (real time): a player still tapping at spiders as the princess falls lands on them otherwise,
// and "Menu" would close the gates before the result was seen.

#include <array>
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class UiRect;
class UiText;
}  // namespace hk

namespace hk::siege {

class PrincessGameController;
class SiegeTally;

class GameOverSummary : public Component {
public:
    HK_COMPONENT(GameOverSummary)

    /// The tally's rows, in the order the panel lists them.
    enum Row { kKilled, kGoldEarned, kGoldSpent, kOilPoured, kDefendersLost, kFellOnSide, kRows };

    Ref<UiRect> gameOverPanel;
    Ref<PrincessGameController> controller;
    Ref<SiegeTally> tally;  // the spiders killed by kind
    Ref<UiText> survivalText;
    Ref<UiText> bestText;
    std::array<Ref<UiText>, kRows> tallyValues;
    Ref<UiText> killedByKind;

    void Update() override;
    /// Fills in the result at once, so the panel's first drawn frame shows it; call it after the
    /// match stored its time. Update does it otherwise, a frame late.
    void ShowResult();
    void Describe(Fields& f) override;

    bool newBest() const { return newBest_; }

private:
    void ShowTally();
    void SetButtonsInteractable(bool interactable);

    bool shown_ = false;
    float buttonsWaitUntil_ = -1.0f;  // unscaled time; below 0 while the buttons take taps
    bool hadBest_ = false;
    float bestBefore_ = 0.0f;
    bool newBest_ = false;
    uint64_t changesSeen_ = 0;  // the store's changes from other games, as last shown
};

}  // namespace hk::siege
