#pragma once
// The scenes a host can open. The game's content supplies the list; the host only builds by name,
// so the engine layer never depends on the game.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hk {

class Scene;

/// A scene the game binary can open by name.
struct SceneEntry {
    std::string name;
    std::function<void(Scene&)> build;       // fills an empty scene
    std::vector<std::string> autoplayModes;  // modes its bots know; empty when it has none
    bool isDefault = false;  // opened when no scene is named (else the catalog's first is)
};

using SceneCatalog = std::vector<SceneEntry>;

/// The scene opened when none is named: the one marked default, else the first; nullptr for an
/// empty catalog.
inline const SceneEntry* DefaultScene(const SceneCatalog& catalog) {
    for (const SceneEntry& e : catalog) {
        if (e.isDefault) return &e;
    }
    return catalog.empty() ? nullptr : &catalog.front();
}

/// The entry with this name, or nullptr.
inline const SceneEntry* FindScene(const SceneCatalog& catalog, std::string_view name) {
    for (const SceneEntry& e : catalog) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

}  // namespace hk
