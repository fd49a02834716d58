#pragma once
// Upright phones show a canvas far narrower than the landscape one the overlay is authored for.
// NarrowLayout keeps a second placement for the elements that would not fit and moves them to it
// while their canvas is narrow, and back when it widens again (a phone turned on its side).

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Fields;
class UiRect;
}  // namespace hk

namespace hk::siege {

/// The UiRect fields that place an element.
struct Placement {
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};
};

/// The placement a rect has now.
Placement PlacementOf(const UiRect& rect);
/// Moves the rect to the placement.
void Place(UiRect& rect, const Placement& placement);

/// Switches its elements between their authored and their narrow placements by canvas width.
class NarrowLayout : public Component {
public:
    HK_COMPONENT(NarrowLayout)
    float narrowBelowWidth = 1300.0f;  // canvas units; narrower canvases use the narrow placements

    /// Registers an element: where it stands now is its wide placement.
    void Add(UiRect& rect, const Placement& narrow);
    /// True while the narrow placements are in use.
    bool narrow() const { return narrow_; }
    /// Applies the placements that fit the canvas now.
    void Refresh();

    void Start() override { Refresh(); }
    void Update() override { Refresh(); }
    void Describe(Fields& f) override;

private:
    struct Entry {
        Ref<UiRect> rect;
        Placement wide, narrow;
    };
    std::vector<Entry> entries_;
    bool narrow_ = false;
};

}  // namespace hk::siege
