#pragma once
// What the match shows of itself, as the match controller asks for it: the panels it opens, the
// counters it writes and the markers it pins to the scene. The rules call these and know nothing
// of how they look; the siege's HUD (siege/hud/princess_ui_controller.h) answers them, and the
// scene hands it to the controller as its `uiController`.

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace hk::siege {

class MatchHud : public Component {
public:
    // ---- Panels ----
    virtual void ShowInstructions() = 0;
    virtual void ShowGameOver() = 0;
    /// Closes the menu's gates and stops the clock.
    virtual void ShowGameMenu() = 0;
    /// Opens the menu's gates and runs the clock.
    virtual void HideGameMenu() = 0;
    /// Shows the warning frame (the clock is left alone).
    virtual void ShowWarning() = 0;

    // ---- Counters ----
    virtual void UpdateGoldAmount(int goldAmount) = 0;
    virtual void UpdateTimeAmount(float time) = 0;
    virtual void UpdateFearSlider(float fearAmount) = 0;
    /// The oil's charge: usable again at 10 seconds since the last pour.
    virtual void UpdateBoilingOilButton(float timeElapsed) = 0;
    /// Everything back to the start of a match.
    virtual void Reset() = 0;

    // ---- On-screen markers ----
    /// One crosshair per marked spider.
    virtual void UpdateTargetsPositionsOnScreen() = 0;
    /// The upgrade buttons beside a viewport point (0 to 1 from bottom-left), or hidden.
    virtual void DisplayUpgradeButtonsAtCoordinates(glm::vec2 coordinates) = 0;
    virtual void HideUpgradeButtons() = 0;
    /// The oil button beside a screen point in pixels.
    virtual void MoveBoilingOilButton(glm::vec3 newPosition) = 0;
};

}  // namespace hk::siege
