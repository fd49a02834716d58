#pragma once
// The zombie-defence overlay: the wave and credit labels, the Siege, pause and quit buttons (no
// quit where the platform cannot quit), the build panel with its three buttons and the upgrade
// panel with its upgrade and sell buttons, each wired by name to the match controller's
// operations, and the pause panel (MatchPause, on the overlay's node). The panels start hidden.

#include "platform/core/handle.h"

namespace hk {
class Scene;
}  // namespace hk

namespace hk::zombies {

class UIController;

/// Builds the overlay; its buttons call the operations of `gameController` by name.
UIController* BuildZombieOverlay(Scene& scene, ComponentHandle gameController);

}  // namespace hk::zombies
