#include "siege/hud/upgrade_cards.h"

#include <algorithm>
#include <string>

#include "common/settings/settings.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/ui/overlay.h"
#include "platform/ui/ui_pulse.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_tower.h"
#include "siege/scene/tuning.h"

namespace hk::siege {

namespace st = tuning;

namespace {

constexpr int kFullPlatform = 3;  // bowmen a platform holds

}  // namespace

void UpgradeCards::Refresh() {
    const PrincessGameController* match = controller.get();
    const PrincessTower* towerScript = tower.get();
    if (!match || !towerScript) return;
    const int gold = match->goldAmount();

    // The sides' platforms: the fewest and most bowmen, and the levels (bought for all at once).
    int fewest = kFullPlatform, most = 0, total = 0, fireRate = 0, damage = 0;
    bool any = false;
    for (int side = 0; side < 6; ++side) {
        const Node* zoneNode = towerScript->GetUpgradeZone(side).get();
        const UpgradeZone* zone = zoneNode ? zoneNode->GetComponent<UpgradeZone>() : nullptr;
        if (!zone) continue;
        any = true;
        fewest = std::min(fewest, zone->numberOfBowmen);
        most = std::max(most, zone->numberOfBowmen);
        total += zone->numberOfBowmen;
        fireRate = std::max(fireRate, zone->fireRateUpgradeLevel);
        damage = std::max(damage, zone->damageUpgradeLevel);
    }
    if (!any) return;
    // The cards are written from these alone: as they stood at the last refresh, the texts,
    // colours and buttons are as that refresh left them.
    const Shown shown{gold,
                      fewest,
                      most,
                      total,
                      fireRate,
                      damage,
                      prices,
                      {cards[0].detail.get(), cards[1].detail.get(), cards[2].detail.get()},
                      {cards[0].price.get(), cards[1].price.get(), cards[2].price.get()},
                      {cards[0].button.get(), cards[1].button.get(), cards[2].button.get()}};
    if (shown_ && *shown_ == shown) return;
    shown_ = shown;

    const bool full = fewest >= kFullPlatform;
    std::string bowmen;
    if (full) {
        bowmen = "Every platform is full";
    } else if (fewest == most) {
        bowmen = std::to_string(fewest) + " of 3 on every side";
    } else {
        bowmen = std::to_string(fewest) + " to " + std::to_string(most) + " of 3 a side";
    }
    // Players count levels from 1: the bows they start with are level 1.
    const std::string details[3] = {bowmen,
                                    "Level " + std::to_string(fireRate + 1) + " on every side",
                                    "Level " + std::to_string(damage + 1) + " on every side"};
    const std::array<int, 3> now{total, fireRate, damage};
    for (size_t i = 0; i < cards.size(); ++i) {
        const UpgradeCard& card = cards[i];
        // Something was bought: a bowman more somewhere, a level up.
        if (seen_[i] >= 0 && now[i] > seen_[i]) {
            if (UiPulse* pulse = card.pulse.get()) pulse->Pulse();
            if (UiPulse* pulse = goldPulse.get()) pulse->Pulse();
            scene().Get<common::Settings>().Pulse(st::kPurchasePulse);
        }
        seen_[i] = now[i];
        const bool soldOut = i == kBowman && full;
        const bool affordable = gold >= prices[i];
        if (UiText* detail = card.detail.get()) detail->text = details[i];
        if (UiText* price = card.price.get()) {
            price->text = soldOut ? "Full" : std::to_string(prices[i]) + " gold";
            price->color = affordable || soldOut ? st::kGoldColor : st::kShortColor;
        }
        if (UiButton* button = card.button.get()) button->interactable = affordable && !soldOut;
    }
}

void UpgradeCards::Describe(Fields& f) {
    f("prices", prices);
    f("controller", controller);
    f("tower", tower);
}

}  // namespace hk::siege
