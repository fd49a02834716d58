#pragma once
// One zombie of the zombie-defence mode: its health and walking speed, and whether it has reached
// the tower's door. It never moves itself: the zombies controller walks every live zombie.

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
struct TriggerReport;
}  // namespace hk

namespace hk::zombies {

class Zombie : public Component {
public:
    HK_COMPONENT(Zombie)

    // ---- Fields (in the order the game lists them) ----
    float health = 0.0f;  // set at the spawn from the wave; the zombie dies at 0 or below
    float speed = 0.0f;   // world units per second along the ramp
    bool closeToDoor = false;
    NodeHandle door;  // the door trigger's node, once reached

    // ---- Operations ----
    /// The first zombie into a trigger tagged "Door" records it and switches the trigger off.
    void OnTriggerEntered(const TriggerReport& report) override;

    void Describe(Fields& f) override;
};

}  // namespace hk::zombies
