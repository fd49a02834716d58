#pragma once
// The siege scene, authored in code: the ground, the stone tower with its princess, the spiders
// container with its six sides, the main camera on its orbit, the match controller with its
// music, and the overlay. The run's summary line and, when asked, its bots come with it.
//
// Scene graph:
//   Ground
//   Spiders             Side0 .. Side5: every spider lives under the container of its side
//   Tower               PrincessTower
//     StoneTower        the model and its shapes on layer "Tower"
//     UpgradeZones      the platforms, child s = side s
//     Princess          PrincessMovement, Animator ("Panicked"), her scream
//   ArrowSlits          the spear traps, eight wall groups round the axis
//   Crossbows           one crossbow under each side's platform
//   Main Camera         tagged "MainCamera"
//   GameController      PrincessGameController, SpidersManager, AdController
//     CalmMusic, TenseMusic, FranticMusic, GameOverSting, GameOverToll
//     BoilingOil        each pour, until its last drop has cooled
//   Overlay             PrincessUIController and its panels (see siege_overlay.h)
//   AdOverlay           the ad kit's own canvas with the banner, made at the controller's set-up
//   SiegeRun            the summary's tally, and the bots when a run asks for them

#include "platform/host/scene_catalog.h"

namespace hk {
class Scene;
}  // namespace hk

namespace hk::siege {

/// Fills an empty scene with the siege. The autoplay mode is read from the scene's run settings.
void BuildSiegeScene(Scene& scene);

/// The siege as a scene the binary opens: "siege", with its bots' modes "idle" and "play".
SceneEntry SiegeSceneEntry();

}  // namespace hk::siege
