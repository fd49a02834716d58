/*
 * Refits the bottom of the HUD at the start and on every update, so a change of the area's width
 * takes effect at the next one. Fit compares that width with oneRowFrom and moves both buttons and
 * the panels' room by the same choice.
 */
#include "zombies/hud/bottom_row.h"

#include "platform/core/fields.h"
#include "platform/ui/overlay.h"
#include "zombies/scene/tuning.h"

namespace hk::zombies {

namespace zt = tuning;

void BottomRow::Fit() {
    UiRect* a = area.get();
    if (!a) return;
    stacked_ = a->layoutRect().size.x < oneRowFrom;
    const float beside = zt::kCornerInset.x + zt::kCornerButtonSize.x + zt::kRowGap;
    const float above = zt::kCornerInset.y + zt::kCornerButtonSize.y + zt::kRowGap;
    if (UiRect* s = settings.get()) {
        s->anchoredPosition =
            stacked_ ? glm::vec2(zt::kCornerInset.x, above) : glm::vec2(beside, zt::kCornerInset.y);
    }
    if (UiRect* s = speed.get()) {
        s->anchoredPosition = stacked_ ? glm::vec2(-zt::kCornerInset.x, above)
                                       : glm::vec2(-beside, zt::kCornerInset.y);
    }
    if (UiRect* r = room.get()) {
        const float bottom =
            zt::kBottomRow + (stacked_ ? zt::kCornerButtonSize.y + zt::kRowGap : 0.0f);
        // On a rect stretched over its parent with a central pivot, this trims each end by its own
        // amount: top 40 and bottom 100 shift it up 30 and shorten it by 140.
        r->anchoredPosition = glm::vec2(0.0f, 0.5f * (bottom - zt::kTopRow));
        r->sizeDelta = glm::vec2(0.0f, -(zt::kTopRow + bottom));
    }
}

void BottomRow::Describe(Fields& f) {
    f("area", area);
    f("room", room);
    f("settings", settings);
    f("speed", speed);
    f("oneRowFrom", oneRowFrom);
    f("stacked", stacked_);
}

}  // namespace hk::zombies
