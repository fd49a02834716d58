#pragma once
// The zombie-defence scene: the round tower with its doors and spiral ramp, the ground, the
// camera, the match's controllers and the overlay; with "--autoplay play" a bot plays it.

#include <string>

namespace hk {

class Scene;

/// Builds the zombie-defence scene into an empty scene.
void BuildZombiesScene(Scene& scene);

/// The run's one-line summary: wave, credits, zombies spawned, killed and fallen, turrets.
std::string ZombiesSummary(Scene& scene);

}  // namespace hk
