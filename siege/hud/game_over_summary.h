#pragma once
// The game-over panel's result: how long the princess held out, and the best time, or "New
// best!" when this match beat the one stored (or is the first one stored). The best time from
// before the match is remembered while the panel is down, since the match stores the new one as
// the panel comes up. Beside it, the match's tally: the spiders killed (and of which kinds), the
// gold earned and spent, the oil poured, the defenders lost and the side the princess fell on.

#include <array>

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
    void Describe(Fields& f) override;

    bool newBest() const { return newBest_; }

private:
    void ShowTally();

    bool shown_ = false;
    bool hadBest_ = false;
    float bestBefore_ = 0.0f;
    bool newBest_ = false;
};

}  // namespace hk::siege
