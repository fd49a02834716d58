#pragma once
// The scenes the game binary can open by name ("demo", "siege", ...).

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/scene_catalog.h"

namespace hk {
class Scene;

/// Every scene of the game, with its builder and autoplay modes.
const SceneCatalog& Scenes();

/// Builds the named scene into an empty scene; false when no scene has that name.
bool BuildSceneByName(std::string_view name, Scene& scene);

/// Names accepted by BuildSceneByName, for error messages and --help.
std::vector<std::string> SceneNames();

// ---- Builders ----

/// The engine's own small demo scene: orbiting markers, sparks that fade away, a spawn button.
void BuildDemoScene(Scene& scene);
}  // namespace hk
