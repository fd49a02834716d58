/*
 * Turns a screen point into the side whose platform it hits. The camera's ray is clipped against
 * one box, placed in the frame of each upgrade zone present; the nearest entry wins, unless the
 * tower blocks the way to it. SideAt changes nothing: the controller keeps its answer in pending
 * at the press and acts on it at release.
 */
#include "siege/match/platform_taps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/fields.h"
#include "platform/core/layers.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"
#include "siege/match/princess_tower.h"

namespace hk::siege {

namespace {
constexpr float kReach = 150.0f;  // as far as a tap on a spider reaches
}  // namespace

int PlatformTaps::SideAt(const Camera& camera, glm::vec2 screenPoint) const {
    const PrincessTower* towerScript = tower.get();
    if (!towerScript || size.x <= 0.0f || size.y <= 0.0f || size.z <= 0.0f) return kNoSide;
    const Ray ray = camera.ScreenPointToRay(screenPoint);
    const glm::vec3 lo = centre - 0.5f * size, hi = centre + 0.5f * size;
    int nearest = kNoSide;
    float nearestDistance = kReach;
    for (int side = 0; side < 6; ++side) {
        const Node* zone = towerScript->GetUpgradeZone(side).get();
        if (!zone) continue;
        // The ray in the zone's frame, against the box: where it goes in, if it does.
        const Node::WorldToLocal toZone = zone->worldToLocal();
        const glm::vec3 from = toZone(ray.origin);
        // Left unnormalised, so that distances along the ray mean the same in every zone and in
        // the world raycast below.
        const glm::vec3 way = toZone(ray.origin + ray.direction) - from;
        // Starting leave at the best distance so far makes a farther box miss.
        float enter = 0.0f, leave = nearestDistance;
        for (int axis = 0; axis < 3 && enter <= leave; ++axis) {
            if (std::abs(way[axis]) < 1e-8f) {
                // Parallel to these two faces and outside them: force a miss, without dividing by
                // almost zero.
                if (from[axis] < lo[axis] || from[axis] > hi[axis]) enter = leave + 1.0f;
                continue;
            }
            float t0 = (lo[axis] - from[axis]) / way[axis];
            float t1 = (hi[axis] - from[axis]) / way[axis];
            // Against the axis the far face comes first: from 5, way -1, box -1 to 1 gives 6 and
            // 4, swapped to 4 and 6.
            if (t0 > t1) std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        if (enter > leave) continue;
        nearest = side;
        nearestDistance = enter;
    }
    // In plain sight: a platform round behind the tower cannot be tapped.
    if (nearest != kNoSide &&
        scene().Get<PhysicsWorld>().Raycast(ray.origin, ray.direction, nearestDistance,
                                            LayerMask({"Tower"}), false, nullptr)) {
        // Not kNoTap: the tap still closes open buttons.
        return kNoSide;
    }
    return nearest;
}

void PlatformTaps::Describe(Fields& f) {
    f("tower", tower);
    f("centre", centre);
    f("size", size);
    f("pending", pending);
}

}  // namespace hk::siege
