#pragma once
// What the match shows of itself, as the match controller asks for it every frame: the build
// and upgrade panels beside the selection, and the wave and credit counters. The rules call
// these and know nothing of how they look; the zombie defence's overlay controller
// (zombies/hud/ui_controller.h) answers them, and the scene hands it to the controller as its
// `uiController`.

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk::zombies {

class MatchHud : public Component {
public:
    /// The build panel at a viewport point (0 to 1 from bottom-left), priced for the credits.
    virtual void DisplayTurretBuildPanel(glm::vec2 position, int creditsAmount) = 0;
    virtual void HideTurretBuildPanel() = 0;
    /// The upgrade panel of the selected turret at a viewport point.
    virtual void DisplayTurretUpgradePanel(glm::vec2 position, int creditsAmount,
                                           NodeHandle selectedTurret) = 0;
    virtual void HideTurretUpgradePanel() = 0;
    virtual void UpdateWaveNumber(int waveNumber) = 0;
    virtual void UpdateCreditsAmount(int creditsAmount) = 0;
};

}  // namespace hk::zombies
