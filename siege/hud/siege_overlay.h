#pragma once
// The siege's overlay: the HUD counters, the oil button, the panels (instructions, pause,
// upgrades, game over) and the game menu with its gates, wired to the match's operations.
// Everything a player reads or presses keeps to the safe area: off the device's notches and off
// the strip the advert banner claims. The counters run along the top; pause in the top corner;
// upgrades and the oil in the bottom corners, the oil's face fixed there while its node follows
// the face in view as the match moves it. Upright (a canvas under 1300 units across) the upgrade
// cards stand in a column instead of a row and titles get two lines.
//
// Buttons the bots and scripts press by name: "StartButton", "QuitButton" (menu),
// "InstructionsPanel" (a tap anywhere dismisses it), "PauseButton", "ResumeButton",
// "PauseMenuButton", "UpgradesButton", "CloseUpgradesButton", "RestartButton",
// "GameOverMenuButton", "BoilingOilButton", and in the upgrades panel the purchases
// "BuyBowmanButton", "BuyFireRateButton", "BuyDamageButton" (the same three, "ZoneBowmanButton",
// "ZoneFireRateButton", "ZoneDamageButton", sit in the group shown beside a selected side).

namespace hk {
class Scene;
}  // namespace hk

namespace hk::siege {

class PrincessGameController;
class PrincessUIController;

/// Builds the overlay under a new canvas node "Overlay" and returns its HUD component, whose
/// references are all set.
PrincessUIController* BuildSiegeOverlay(Scene& scene, PrincessGameController& controller);

}  // namespace hk::siege
