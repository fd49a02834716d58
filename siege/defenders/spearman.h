#pragma once
// A spearman on an upgrade zone. The zone assigns it one spider at a time (a live spider of its
// side at height 20 or more); once that spider has climbed to 24 it turns to it and thrusts, and
// when the thrust lands the spider dies whatever its health.
//
// Template layout: the root carries the Spearman and its animator (float "AttackSpeed", bool
// "Ready", trigger "Attack"), whose attack clip raises "AttackReached" where the thrust lands.

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class Animator;
}  // namespace hk

namespace hk::siege {

class Spearman final : public Component {
public:
    HK_COMPONENT(Spearman)
    Spearman();

    // ---- Fields (in the order the game lists them) ----
    NodeHandle attackTarget;  // the spider assigned by the zone, or none

private:
    Ref<Animator> anim;

public:
    // ---- Operations ----
    /// Finds the animator and sets the attack's speed.
    void Start() override;
    /// Stands ready while it has a target; attacks it once it is alive at height 24 or more.
    void Update() override;
    /// The thrust lands: the target dies and the spearman is free again.
    void AttackReached();

    void Describe(Fields& f) override;
};

}  // namespace hk::siege
