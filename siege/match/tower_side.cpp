/*
 * Turns a side number into horizontal unit vectors, with neighbouring faces 60 degrees apart.
 */
#include "siege/match/tower_side.h"

#include "platform/core/math.h"

namespace hk::siege {

glm::vec3 SideDirection(int side) {
    return HorizontalDirection(60.0f * float(side) + 30.0f);
}

glm::vec3 SideLateral(int side) {
    const glm::vec3 d = SideDirection(side);
    // Adding 0.0f turns -0 into +0.
    return {-d.z + 0.0f, 0.0f, d.x};
}

}  // namespace hk::siege
