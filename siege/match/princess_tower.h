#pragma once
// The hexagonal tower: it builds the six defenders' platforms, one per face, and looks after the
// princess on its top (panic, hiding at the game over, reset for a new match).
//
// Node layout: child 1 is the parent of the six upgrade zones (child s = side s), child 2 is the
// princess ("Princess", with PrincessMovement, an animator with the bool "Panicked" and her
// scream's sound source).

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"

namespace hk {
class Animator;
}  // namespace hk

namespace hk::siege {

class PrincessGameController;

class PrincessTower : public Component {
public:
    HK_COMPONENT(PrincessTower)

    // ---- Fields (in the order the game lists them) ----
    TemplateRef upgradeZoneTemplate;  // none: the tower stands without defenders' platforms
    NodeHandle spidersContainer;
    Ref<PrincessGameController> gameController;

private:
    NodeHandle upgradeZones;
    NodeHandle princessObject;
    Ref<Animator> princessAnimator;

public:
    // ---- Operations ----
    /// Finds the zones' parent and the princess, and builds the six upgrade zones.
    void Start() override;
    /// The upgrade zone node of a side (none when the tower has no zone there).
    NodeHandle GetUpgradeZone(int side) const;
    /// The princess panics: "Panicked" on, speed 3.
    void PrincessPanics();
    /// The princess leaves the scene (neither walks nor is drawn).
    void HidePrincess();
    /// The princess alive, visible, calm and at speed 1.
    void Reset();

    void Describe(Fields& f) override;
};

}  // namespace hk::siege
