#pragma once
// The colours both modes' overlays wear: cream captions on wooden buttons. Each mode's tuning
// takes them from here, so the siege and the zombie defence stay one game to the eye.

#include <glm/glm.hpp>

namespace hk::common {

inline constexpr glm::vec4 kTextColor{0.98f, 0.95f, 0.86f, 1.0f};
inline constexpr glm::vec4 kButtonColor{0.55f, 0.33f, 0.16f, 1.0f};

}  // namespace hk::common
