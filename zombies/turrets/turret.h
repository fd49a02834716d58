#pragma once
// One turret's settings and state. The turrets controller aims and fires every turret; the node
// carries the beam (a two-point line strip) and has the head as child 0, the barrel as the head's
// child 0.

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk::zombies {

class Turret : public Component {
public:
    HK_COMPONENT(Turret)

    // ---- Fields (in the order the game lists them) ----
    float fireRate = 1.0f;           // shots per second; the kind's template sets it
    float damage = 1.0f;             // of one hit at upgrade level 0
    bool explosion = false;          // shots burst into a blast of radius 5 at the first hit
    bool punchThrough = false;       // shots go on past the first hit to strike what lies behind
    float timeSinceLastShot = 0.0f;  // grows without limit while the turret holds fire
    NodeHandle target;               // the zombie being aimed at, or none
    int upgradeLevel = 0;            // 0 to 6; each level adds a fifth to every hit

    /// What one hit does at the current level (the blast scales this down with distance).
    float HitDamage() const { return damage * (1.0f + 0.2f * static_cast<float>(upgradeLevel)); }

    void Describe(Fields& f) override;
};

}  // namespace hk::zombies
