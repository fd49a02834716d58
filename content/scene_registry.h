#pragma once
// The scenes the game binary can open by name ("demo", "siege", ...).

#include <string>
#include <string_view>
#include <vector>

namespace hk {
class Scene;

/// Builds the named scene into an empty scene; false when no scene has that name.
bool BuildSceneByName(std::string_view name, Scene& scene);

/// Names accepted by BuildSceneByName, for error messages and --help.
std::vector<std::string> SceneNames();
}  // namespace hk
