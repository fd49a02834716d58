/*
 * Knows no scenes: every name is refused, the list empty.
 */
#include "content/scene_registry.h"

namespace hk {
bool BuildSceneByName(std::string_view, Scene&) { return false; }
std::vector<std::string> SceneNames() { return {}; }
}  // namespace hk
