/*
 * Swaps registered elements between two stored placements when the width of the canvas above this
 * node crosses a limit. Refresh acts on a change of state alone, so Add has to place late arrivals
 * itself.
 */
#include "siege/hud/narrow_layout.h"

#include "platform/core/fields.h"
#include "platform/ui/overlay.h"

namespace hk::siege {

Placement PlacementOf(const UiRect& rect) {
    return {rect.anchorMin, rect.anchorMax, rect.pivot, rect.anchoredPosition, rect.sizeDelta};
}

void Place(UiRect& rect, const Placement& placement) {
    rect.anchorMin = placement.anchorMin;
    rect.anchorMax = placement.anchorMax;
    rect.pivot = placement.pivot;
    rect.anchoredPosition = placement.anchoredPosition;
    rect.sizeDelta = placement.sizeDelta;
}

void NarrowLayout::Add(UiRect& rect, const Placement& narrow) {
    // The wide placement is read before the narrow one is applied, so register an element while it
    // stands at its wide place.
    entries_.push_back({Ref<UiRect>(&rect), PlacementOf(rect), narrow});
    if (narrow_) Place(rect, narrow);
}

void NarrowLayout::Refresh() {
    const UiCanvas* canvas = nullptr;
    for (const Node* n = &node(); n && !canvas; n = n->parent().get()) {
        canvas = n->GetComponent<UiCanvas>();
    }
    if (!canvas) return;
    // A width of exactly 1300 still counts as wide by default.
    const bool narrow = canvas->canvasRect().size.x < narrowBelowWidth;
    if (narrow == narrow_) return;
    narrow_ = narrow;
    for (const Entry& e : entries_) {
        if (UiRect* rect = e.rect.get()) Place(*rect, narrow ? e.narrow : e.wide);
    }
}

void NarrowLayout::Describe(Fields& f) {
    f("narrowBelowWidth", narrowBelowWidth);
    f("narrow", narrow_);
}

}  // namespace hk::siege
