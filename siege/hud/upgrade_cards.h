#pragma once
// The upgrades panel's cards say what each purchase has done so far and what the next costs:
// the bowmen a side has (or that every platform is full), the level of the bows and of the
// arrows, and the price, greyed and in red when the gold cannot pay it. A purchase that went
// through makes its card and the gold counter pulse.

#include <array>
#include <optional>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class UiButton;
class UiPulse;
class UiText;
}  // namespace hk

namespace hk::siege {

class PrincessGameController;
class PrincessTower;

/// One card: the button and its three lines.
struct UpgradeCard {
    Ref<UiButton> button;
    Ref<UiText> name;
    Ref<UiText> detail;
    Ref<UiText> price;
    Ref<UiPulse> pulse;
};

class UpgradeCards : public Component {
public:
    HK_COMPONENT(UpgradeCards)

    enum Card { kBowman, kFireRate, kDamage };
    std::array<UpgradeCard, 3> cards;
    std::array<int, 3> prices{};
    Ref<PrincessGameController> controller;
    Ref<PrincessTower> tower;
    Ref<UiPulse> goldPulse;

    /// The cards as the gold and the platforms stand now.
    void Refresh();
    void Start() override { Refresh(); }
    void Update() override { Refresh(); }
    void Describe(Fields& f) override;

private:
    std::array<int, 3> seen_{-1, -1, -1};  // bowmen on all sides, and the two levels
    // What the last refresh wrote the cards from.
    struct Shown {
        int gold, fewest, most, total, fireRate, damage;
        std::array<int, 3> prices;
        std::array<const UiText*, 3> details, priceTexts;
        std::array<const UiButton*, 3> buttons;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
};

}  // namespace hk::siege
