#pragma once
// The physics world's room of contacts (private to the physics world; see physics_world_impl.h):
// after each step, the pairs of collision objects touching are read from Bullet's manifolds and
// compared with those after the last step; each pair that began to touch gives its reports
// (contact began, or trigger entered), all built before any is delivered.

#include <cstdint>
#include <vector>

#include "platform/core/handle.h"
#include "platform/physics/physics.h"

namespace hk::physics_world {

constexpr float kTouchSlop = 0.005f;  // a contact point this far apart still counts as touching

struct PairEntry {
    uint64_t key;
    int manifold;
    bool operator<(const PairEntry& o) const {
        return key != o.key ? key < o.key : manifold < o.manifold;
    }
};

/// A report ready to hand out: built before any is delivered, since handlers change the world.
struct PendingReport {
    NodeHandle receiver;
    bool trigger = false;
    ContactReport contact;
    TriggerReport entered;
};

struct ContactState {
    std::vector<PairEntry> current;
    std::vector<uint64_t> touching;  // sorted keys of the pairs touching after the last step
    std::vector<uint64_t> nextTouching;
    std::vector<PendingReport> reports;
    std::vector<SlotId> componentIds;
    int triggerPairs = 0;
    std::vector<ContactPoint> pointsOnA;  // the new pair's points, as A sees them
    std::vector<ContactPoint> pointsOnB;
};

}  // namespace hk::physics_world
