#include "zombies/horde/zombie.h"

#include "platform/core/fields.h"
#include "platform/core/node.h"
#include "platform/physics/physics.h"

namespace hk::zombies {

void Zombie::OnTriggerEntered(const TriggerReport& report) {
    Node* other = report.triggerNode.get();
    if (!other || other->tag != "Door") return;
    closeToDoor = true;
    door = report.triggerNode;
    // Off for good, so that only the first zombie ever registers this door.
    if (Collider* trigger = report.trigger.get()) trigger->enabled = false;
}

void Zombie::Describe(Fields& f) {
    f("health", health);
    f("speed", speed);
    f("closeToDoor", closeToDoor);
    f("door", door);
}

}  // namespace hk::zombies
