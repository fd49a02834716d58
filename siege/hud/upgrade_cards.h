#pragma once
// The upgrades panel's cards say what the next of each purchase does, in the rules' own numbers,
// and what it costs: the bowmen a side has and will have (or that every platform is full), the
// bows' shots a second and the arrows' damage now and after one more level, and the price, in
// red and greyed when the gold cannot pay it. The buttons shown beside a selected side's
// platform make the same purchases without the panel and say the same. A purchase that went
// through makes its card, its button and the gold counter pulse.

#include <array>
#include <optional>
#include <string>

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

/// What another bowman does for sides holding `fewest` to `most`: "1 \u2192 2 bowmen a side".
std::string BowmenChange(int fewest, int most);
/// What a level of fire rate more does at `level`: "1.5 \u2192 1.6 shots/s".
std::string FireRateChange(int level);
/// What a level of damage more does at `level`: "1 \u2192 1.25 arrow damage".
std::string DamageChange(int level);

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
    std::array<UpgradeCard, 3> cards;  // in the upgrades panel
    std::array<UpgradeCard, 3> quick;  // beside the selected side (no name line)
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
        std::array<const void*, 18> parts;  // the texts and buttons written, card by card
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
};

}  // namespace hk::siege
