#pragma once
// The zombie defence's bottom buttons: Siege and Quit in the corners, Settings and the game speed
// beside them where the screen is wide enough for the four in a row, or above them where it is not
// (a phone held upright). The panels' room above the row shrinks or grows to match, so a build
// panel never floats over a button.

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Fields;
class UiRect;
}  // namespace hk

namespace hk::zombies {

class BottomRow final : public Component {
public:
    HK_COMPONENT(BottomRow)

    Ref<UiRect> area;         // the HUD's safe area
    Ref<UiRect> room;         // where the panels float
    Ref<UiRect> settings;     // beside Siege, or above it
    Ref<UiRect> speed;        // beside Quit, or above it
    float oneRowFrom = 0.0f;  // canvas units across from which the four fit in one row

    /// Places the two buttons and the room for the screen now.
    void Fit();
    /// True while the buttons stand in two rows.
    bool stacked() const { return stacked_; }

    void Start() override { Fit(); }
    void Update() override { Fit(); }
    void Describe(Fields& f) override;

private:
    bool stacked_ = false;
};

}  // namespace hk::zombies
