#pragma once
// The physics world's room of queries (private to the physics world; see physics_world_impl.h):
// rays and sphere overlaps answered exactly against each shape's own geometry (shape_math.h),
// among the candidates Bullet's broadphase offers, after the sync has brought the layers they
// look at up to date; and the nearest points of a shape or a body.

#include <vector>

namespace hk::physics_world {

struct QueryState {
    std::vector<int> candidates;  // collision objects the broadphase offers
    bool warnedDirection = false;
};

}  // namespace hk::physics_world
