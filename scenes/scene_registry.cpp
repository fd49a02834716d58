#include "scenes/scene_registry.h"

#include "siege/scene/siege_scene.h"
#include "zombies/scene/zombie_scene.h"

namespace hk {

namespace {

SceneEntry OpenedByDefault(SceneEntry entry) {
    entry.isDefault = true;
    return entry;
}

}  // namespace

const SceneCatalog& Scenes() {
    // A new scene adds one line here; the siege opens when no scene is named.
    static const SceneCatalog catalog = {
        {"demo", BuildDemoScene, {}},
        OpenedByDefault(siege::SiegeSceneEntry()),
        zombies::ZombiesSceneEntry(),
    };
    return catalog;
}

bool BuildSceneByName(std::string_view name, Scene& scene) {
    const SceneEntry* entry = FindScene(Scenes(), name);
    if (!entry) return false;
    entry->build(scene);
    return true;
}

std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    for (const SceneEntry& e : Scenes()) names.push_back(e.name);
    return names;
}

}  // namespace hk
