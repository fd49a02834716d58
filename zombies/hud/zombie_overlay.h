#pragma once
// The zombie-defence overlay: the wave and credit labels with the records under them
// (ZombieRecords), the Siege button (which opens the leave panel), the pause and quit buttons (no
// quit where the platform cannot quit), the build panel with its three buttons (each saying what
// its kind does: damage, shots a second, reach) and the upgrade panel with its upgrade and sell
// buttons, each wired by name to the match controller's operations, the first-time hints' card
// (ZombieHints) and the pause panel (MatchPause, on the overlay's node). The panels start hidden.

#include "platform/core/handle.h"

namespace hk {
class Scene;
}  // namespace hk

namespace hk::zombies {

class GameController;
class UIController;

/// Builds the overlay; its buttons call the operations of `gameController` by name.
UIController* BuildZombieOverlay(Scene& scene, ComponentHandle gameController);
/// Gives the overlay's records and hints the match they read.
void ConnectZombieOverlay(UIController& ui, GameController& match);

}  // namespace hk::zombies
