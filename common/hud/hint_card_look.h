#pragma once
// How a mode's first-time hints' card looks (common/hud/first_hints.h), in its canvas's units:
// each mode's tuning gives one.

#include <glm/glm.hpp>

namespace hk::common {

struct HintCardLook {
    glm::vec4 cardColor{0.06f, 0.05f, 0.08f, 0.86f};
    glm::vec4 textColor{0.98f, 0.95f, 0.86f, 1.0f};
    glm::vec4 closeColor{0.55f, 0.33f, 0.16f, 1.0f};
    int fontSize = 34;
    float height = 120.0f;     // room for two lines of text
    float closeSize = 110.0f;  // the close control, square: a fingertip on every screen
    float maxWidth = 1000.0f;  // at most; less where the area is narrower
    float margin = 30.0f;      // between the card and the area's top and sides
    float padding = 16.0f;     // inside the card
};

}  // namespace hk::common
