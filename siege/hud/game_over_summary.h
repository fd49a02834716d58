#pragma once
// The game-over panel's result: how long the princess held out, and the best time, or "New
// best!" when this match beat the one stored (or is the first one stored). The best time from
// before the match is remembered while the panel is down, since the match stores the new one as
// the panel comes up. It also keeps the HUD's best time up to date when another game on the
// device (another window or browser tab) stores a better one. The panel's buttons take no tap for
// its first half second (real time): a player still tapping at spiders as the princess falls
// lands on them otherwise, and "Menu" would close the gates before the result was seen.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class UiRect;
class UiText;
}  // namespace hk

namespace hk::siege {

class PrincessGameController;

class GameOverSummary : public Component {
public:
    HK_COMPONENT(GameOverSummary)

    Ref<UiRect> gameOverPanel;
    Ref<PrincessGameController> controller;
    Ref<UiText> survivalText;
    Ref<UiText> bestText;

    void Update() override;
    void Describe(Fields& f) override;

    bool newBest() const { return newBest_; }

private:
    void SetButtonsInteractable(bool interactable);

    bool shown_ = false;
    float buttonsWaitUntil_ = -1.0f;  // unscaled time; below 0 while the buttons take taps
    bool hadBest_ = false;
    float bestBefore_ = 0.0f;
    bool newBest_ = false;
    uint64_t changesSeen_ = 0;  // the store's changes from other games, as last shown
};

}  // namespace hk::siege
