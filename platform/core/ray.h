#pragma once
// A half-line: origin and unit direction (camera picking, physics ray casts).

#include <glm/glm.hpp>

namespace hk {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
    /// The point `distance` along the ray.
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace hk
