#pragma once
// The game-speed control both modes show in their HUD: a button that plays the game at 1x and 2x
// by turns. It sets the clock's speed, so the host runs two of the game's frames for every real
// one, each the same step as at 1x: the rules never see a different number, and a stopped clock
// behind a panel runs at its own pace whatever the button says. The best time counts game time.

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Fields;
class UiText;
}  // namespace hk

namespace hk::common {

/// On the button's node; its caption says the speed the game plays at now.
class SpeedButton final : public Component {
public:
    HK_COMPONENT(SpeedButton)
    SpeedButton();

    Ref<UiText> caption;

    /// 1x to 2x and back (bound as "ToggleSpeed"); any other speed goes back to 1x.
    void ToggleSpeed();

    void Start() override;
    void Update() override;
    void Describe(Fields& f) override;

private:
    void Show();
    int shown_ = 0;
};

/// "1×", "2×": the caption for a speed.
const char* SpeedCaption(int speed);

}  // namespace hk::common
