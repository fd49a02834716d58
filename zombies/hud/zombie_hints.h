#pragma once
// The zombie defence's first-time hints (common/hud/first_hints.h), each at its moment:
//   build   as the defence begins: tap a ring on the wall to build;
//   turret  once a turret stands: tap it to upgrade or sell it;
//   ramp    once two stand: drag up or down to move along the ramp.
// What counts as learnt: the build panel opened (build), the upgrade panel opened (turret), the
// camera moved a turn up or down the ramp (ramp). The card shows while the defence runs with no
// panel open, and steps aside while one is; leaving the mode takes a shown hint down
// unremembered. It reads the match as the player sees it and never calls the rules.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class UiRect;
}  // namespace hk

namespace hk::common {
class FirstHints;
}  // namespace hk::common

namespace hk::zombies {

class GameController;

class ZombieHints final : public Component {
public:
    HK_COMPONENT(ZombieHints)

    enum HintIndex { kBuildHint, kTurretHint, kRampHint, kHintCount };

    Ref<common::FirstHints> hints;
    Ref<GameController> match;
    // While one of these is up the card steps aside (the build and upgrade panels, the leave
    // panel).
    std::vector<Ref<UiRect>> panels;
    float turnRise = 5.0f;  // the camera rose or fell this far: it moved along the ramp

    void Update() override;
    void Describe(Fields& f) override;

private:
    int TurretsStanding() const;

    bool buildOpen_ = false;
    bool upgradeOpen_ = false;
    bool rampShown_ = false;
    bool cameraKnown_ = false;
    float cameraFrom_ = 0.0f;  // the camera's height where the lesson began
};

}  // namespace hk::zombies
