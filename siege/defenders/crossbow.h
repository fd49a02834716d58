#pragma once
// A crossbow fixed on one side of the tower that works by itself: it picks the nearest spider of
// its side, turns its bow towards it within the bow's own turning plane at 45 degrees a second,
// and launches a bolt whenever the bow points at it and the reload interval has passed.
//
// Node layout: child 0 is the bow (the part that turns), with a renderable whose colour shows the
// state: dark grey while inactive, white while active. The crossbow's own node never turns; its
// position and up direction give the range and the launch point.

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"

namespace hk::siege {

class Crossbow final : public Component {
public:
    HK_COMPONENT(Crossbow)

    // ---- Fields (in the order the game lists them) ----
    TemplateRef crossbowBoltTemplate;
    NodeHandle spidersContainer;
    int crossbowSide = 0;
    float launchRate = 1.0f;  // launches per second at most
    bool isActive = false;    // set at set-up; while false the crossbow does nothing
    float activeTime = 1.0f;  // the limit timeSinceActivation is compared with

private:
    NodeHandle spidersContainerOnThisSide;
    float timeSinceLastLaunch = 0.0f;
    float timeSinceActivation = 0.0f;  // nothing advances it, so a positive activeTime keeps it on

public:
    // ---- Operations ----
    /// Finds the side's spiders and switches the crossbow on (dark grey until its first frame).
    void Start() override;
    /// Picks the nearest spider in range, turns towards it and launches when aimed and reloaded.
    void Update() override;

    void Describe(Fields& f) override;

private:
    void SetBowColor(float grey);
};

}  // namespace hk::siege
