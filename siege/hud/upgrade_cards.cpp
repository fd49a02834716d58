#include "siege/hud/upgrade_cards.h"

#include <algorithm>
#include <string>

#include "common/settings/settings.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/ui/overlay.h"
#include "platform/ui/ui_pulse.h"
#include "siege/defenders/bowman.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_tower.h"
#include "siege/scene/tuning.h"

namespace hk::siege {

namespace st = tuning;

namespace {

constexpr int kFullPlatform = 3;  // bowmen a platform holds
constexpr char kArrow[] = " \u2192 ";

/// "1" or "1\u20132": a count, or the range the sides' counts span.
std::string Span(int fewest, int most) {
    return fewest == most ? std::to_string(fewest)
                          : std::to_string(fewest) + "\u2013" + std::to_string(most);
}

/// A number with at most `decimals` places, no trailing zeros ("1", "1.25", "1.5").
std::string Trimmed(double value, int decimals) {
    std::string text = FixedText(value, decimals);
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::string BowmenChange(int fewest, int most) {
    const int next = std::min(fewest + 1, kFullPlatform),
              nextMost = std::min(most + 1, kFullPlatform);
    return Span(fewest, most) + kArrow + Span(next, nextMost) + " bowmen a side";
}

std::string FireRateChange(int level) {
    // A bowman shoots at most once every ShotInterval: that many shots a second.
    return FixedText(1.0 / Bowman::ShotInterval(level), 1) + kArrow +
           FixedText(1.0 / Bowman::ShotInterval(level + 1), 1) + " shots/s";
}

std::string DamageChange(int level) {
    return Trimmed(Bowman::ArrowDamage(level), 2) + kArrow +
           Trimmed(Bowman::ArrowDamage(level + 1), 2) + " arrow damage";
}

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
    Shown shown{gold, fewest, most, total, fireRate, damage, prices, {}};
    size_t part = 0;
    for (size_t i = 0; i < cards.size(); ++i) {
        for (const UpgradeCard* card : {&cards[i], &quick[i]}) {
            shown.parts[part++] = card->detail.get();
            shown.parts[part++] = card->price.get();
            shown.parts[part++] = card->button.get();
        }
    }
    if (shown_ && *shown_ == shown) return;
    shown_ = shown;

    const bool full = fewest >= kFullPlatform;
    const std::string details[3] = {
        full ? std::string("Every platform is full") : BowmenChange(fewest, most),
        FireRateChange(fireRate), DamageChange(damage)};
    const std::array<int, 3> now{total, fireRate, damage};
    for (size_t i = 0; i < cards.size(); ++i) {
        // Something was bought: a bowman more somewhere, a level up.
        const bool bought = seen_[i] >= 0 && now[i] > seen_[i];
        seen_[i] = now[i];
        if (bought) {
            if (UiPulse* pulse = goldPulse.get()) pulse->Pulse();
            scene().Get<common::Settings>().Pulse(st::kPurchasePulse);
        }
        const bool soldOut = i == kBowman && full;
        const bool affordable = gold >= prices[i];
        // The panel's card and the button beside the selected side say and do the same.
        for (const UpgradeCard* card : {&cards[i], &quick[i]}) {
            if (bought) {
                if (UiPulse* pulse = card->pulse.get()) pulse->Pulse();
            }
            if (UiText* detail = card->detail.get()) detail->text = details[i];
            if (UiText* price = card->price.get()) {
                price->text = soldOut ? "Full" : std::to_string(prices[i]) + " gold";
                price->color = affordable || soldOut ? st::kGoldColor : st::kShortColor;
            }
            if (UiButton* button = card->button.get()) {
                button->interactable = affordable && !soldOut;
            }
        }
    }
}

void UpgradeCards::Describe(Fields& f) {
    f("prices", prices);
    f("controller", controller);
    f("tower", tower);
}

}  // namespace hk::siege
