#pragma once
// The warning's looks around the siege's panels: its notice says what happened when the warning
// comes up, then fades, and steps aside while a panel is up; on the game-over screen the frame
// goes too. Only looks change: the warning stays shown for the match's rules. (The play
// controls give way to the panels by themselves: UiRect::givesWayTo.)

#include <array>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class UiImage;
class UiRect;
class UiText;
}  // namespace hk

namespace hk::siege {

class PanelCover : public Component {
public:
    HK_COMPONENT(PanelCover)

    std::array<Ref<UiRect>, 4> panels;  // instructions, pause, upgrades, game over
    Ref<UiRect> gameOverPanel;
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

}  // namespace hk::siege
