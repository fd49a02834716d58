#pragma once
// The siege's panels cover the match: while one is up, the play controls (pause, upgrades, oil)
// are put away so none shows through it, and the warning's notice steps aside. The notice says
// what happened when the warning comes up, then fades; on the game-over screen the warning's
// frame goes too. Only looks change: the warning stays shown for the match's rules.

#include <array>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {

class UiImage;
class UiRect;
class UiText;

class PanelCover : public Component {
public:
    HK_COMPONENT(PanelCover)

    std::array<Ref<UiRect>, 4> panels;  // instructions, pause, upgrades, game over
    Ref<UiRect> gameOverPanel;
    NodeHandle playControls;
    Ref<UiRect> warningBorder;  // shown and hidden by the match
    Ref<UiImage> warningFrame;
    Ref<UiRect> warningNotice;
    float noticeSeconds = 6.0f;      // game seconds the notice stays up
    float noticeFadeSeconds = 1.0f;  // then fades over these

    void Update() override;
    void Describe(Fields& f) override;

private:
    float warningSince_ = -1.0f;  // game time the warning came up; below 0 while it is down
};

}  // namespace hk
