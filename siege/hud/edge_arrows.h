#pragma once
// Arrows along the edges of the play area pointing at the spiders a player must not lose sight
// of: the marked ones and those near the top of their face, while they are out of sight (off the
// area, under the counters or the banner, or round behind the tower). A spider off the area's
// edge gets an arrow where the line from the area's middle to it crosses the edge; one behind
// the tower gets one on the left or right edge, the short way round to it. Marked spiders come
// first, then the highest; the pool's arrows that are not needed hide.

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class UiImage;
class UiRect;
}  // namespace hk

namespace hk::siege {

class PrincessGameController;

class EdgeArrows : public Component {
public:
    HK_COMPONENT(EdgeArrows)

    Ref<PrincessGameController> controller;  // its spiders and their marks
    Ref<UiRect> area;                        // where spiders count as in sight
    // Each a button, its first child the image, pointing up when not turned.
    std::vector<Ref<UiRect>> arrows;
    float nearTopHeight = 12.0f;  // a spider above this is near the top
    float inset = 55.0f;          // canvas units from the area's edges
    glm::vec4 markedColor{1.0f, 0.15f, 0.1f, 1.0f};
    glm::vec4 nearTopColor{1.0f, 0.72f, 0.2f, 1.0f};

    /// Makes each arrow's tap select the side of the spider it points at.
    void Start() override;
    void Update() override;
    void Describe(Fields& f) override;

    /// Arrows shown in the last update.
    int shown() const { return shown_; }
    /// The side of the spider arrow `i` points at in the last update, or -1.
    int sideOf(size_t i) const { return i < sides_.size() ? sides_[i] : -1; }
    /// The image an arrow shows.
    static UiImage* ImageOf(const UiRect& arrow);

private:
    int shown_ = 0;
    std::vector<int> sides_;
};

}  // namespace hk::siege
