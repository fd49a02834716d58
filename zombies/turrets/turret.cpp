/*
 * Hands a turret's settings and running state to a field visitor under fixed names, in the
 * header's declared order.
 */
#include "zombies/turrets/turret.h"

#include "platform/core/fields.h"

namespace hk::zombies {

void Turret::Describe(Fields& f) {
    f("fireRate", fireRate);
    f("damage", damage);
    f("explosion", explosion);
    f("punchThrough", punchThrough);
    f("timeSinceLastShot", timeSinceLastShot);
    f("target", target);
    f("upgradeLevel", upgradeLevel);
}

}  // namespace hk::zombies
