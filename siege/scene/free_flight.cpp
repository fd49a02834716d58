#include "siege/scene/free_flight.h"

#include "platform/core/fields.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

namespace hk::siege {

bool LeavesForGood(const PlaySpace& space, glm::vec3 position, glm::vec3 velocity) {
    for (const int axis : {0, 2}) {
        if (position[axis] > space.reach && velocity[axis] >= 0.0f) return true;
        if (position[axis] < -space.reach && velocity[axis] <= 0.0f) return true;
    }
    return (position.y < space.bottom && velocity.y <= 0.0f) ||
           (position.y > space.top && velocity.y >= 0.0f);
}

void FreeFlight::Update() {
    Node& self = node();
    if (free_) {
        self.SetPosition(self.position() + velocity_ * DeltaTime());
        return;
    }
    // Only a body the simulation flies in a straight line: no gravity, no drag, not held still
    // (a projectile stuck in a spider has lost its body or is about to).
    RigidBody* body = self.GetComponent<RigidBody>();
    if (!body || body->isKinematic || body->useGravity || body->drag != 0.0f) return;
    const glm::vec3 velocity = body->velocity();
    if (!LeavesForGood(space, self.position(), velocity)) return;
    // This frame's step has moved it already; from the next frame on it moves itself.
    free_ = true;
    velocity_ = velocity;
    body->isKinematic = true;
    scene().Destroy(body->handle());
    for (Collider* shape : self.GetComponents<Collider>()) {
        shape->enabled = false;
        scene().Destroy(shape->handle());
    }
}

void FreeFlight::Describe(Fields& f) {
    f("reach", space.reach);
    f("bottom", space.bottom);
    f("top", space.top);
    f("flyingFree", free_);
    f("velocity", velocity_);
}

}  // namespace hk::siege
