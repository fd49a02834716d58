#pragma once
// Walks every live zombie of the zombie-defence mode along the ramp: a zombie on the ground keeps
// to the circle of radius 16 round the tower's axis and walks it the way the ramp climbs; one in
// the air only falls. Zombies that fall below height -2 are removed quietly; turrets kill the
// others through RemoveZombie.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"

namespace hk::zombies {

class ZombiesController : public Component {
public:
    HK_COMPONENT(ZombiesController)

    // ---- Fields (in the order the game lists them) ----
    TemplateRef bloodExplosionTemplate;  // the burst where a zombie is killed

private:
    std::vector<NodeHandle> zombies;  // every live zombie, in spawn order

public:
    // ---- Operations ----
    /// Starts with no zombies.
    void Start() override;
    /// Walks or drops every zombie; removes the ones below height -2.
    void Update() override;
    /// Takes a freshly spawned zombie into the list.
    void AddZombie(NodeHandle z);
    /// A killed zombie: blood burst where it stood, out of the list, destroyed.
    void RemoveZombie(NodeHandle z);
    /// The shared list itself; turrets read it and take killed zombies out of it.
    std::vector<NodeHandle>& GetZombies() { return zombies; }

    void Describe(Fields& f) override;
};

}  // namespace hk::zombies
