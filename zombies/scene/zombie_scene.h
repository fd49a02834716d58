#pragma once
// The zombie-defence scene: the round tower with its doors and spiral ramp, the ground, the
// camera, the match's controllers and the overlay; with "--autoplay play" a bot plays it.

#include <string>

#include "platform/host/scene_catalog.h"

namespace hk {
class Scene;
}  // namespace hk

namespace hk::zombies {

/// Builds the zombie-defence scene into an empty scene.
void BuildZombiesScene(Scene& scene);

/// The zombie defence as a scene the binary opens: "zombies", with its bot's mode "play".
SceneEntry ZombiesSceneEntry();

/// The run's one-line summary: wave, credits, zombies spawned, killed and fallen, turrets.
std::string ZombiesSummary(Scene& scene);

}  // namespace hk::zombies
