#pragma once
// The tower's sides: a side is an integer 0 to 5 naming a face of the hexagonal tower, whose axis
// is the vertical line through the world's origin. Every list kept per side has six entries.

#include <glm/glm.hpp>

namespace hk::siege {

/// Face direction of side 0-5: outward through the middle of the face, at 60 s + 30 degrees
/// from +x towards +z.
glm::vec3 SideDirection(int side);
/// Horizontal unit vector along the face of a side: SideDirection(side) x up.
glm::vec3 SideLateral(int side);

}  // namespace hk::siege
