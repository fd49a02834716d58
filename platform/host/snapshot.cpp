/*
 * Turns a scene's current state into one JSON object and reduces that object to a 64-bit hash.
 * Snapshot gathers the clock, preferences and nodes, with each node carrying its resolved
 * components. SnapshotHash works on the finished JSON alone, and HashText makes the result
 * printable, so two states can be compared by a short string.
 */
#include "platform/host/snapshot.h"

#include <cstdio>

#include "platform/core/fields.h"
#include "platform/core/layers.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/services/preferences.h"

namespace hk {

namespace {

using nlohmann::json;

json ClockJson(const Clock& c) {
    return {
        {"timeScale", Fields::ToJson(c.timeScale)},
        {"deltaTime", Fields::ToJson(c.deltaTime)},
        {"unscaledDeltaTime", Fields::ToJson(c.unscaledDeltaTime)},
        {"time", Fields::ToJson(c.time)},
        {"unscaledTime", Fields::ToJson(c.unscaledTime)},
        {"frameCount", c.frameCount},
        {"screenSleep", c.screenSleep == ScreenSleep::KeepAwake ? "KeepAwake" : "FollowSystem"},
        {"quitRequested", c.quitRequested},
    };
}

json ComponentJson(Component& c) {
    json fields = json::object();
    Fields visitor(fields);
    // Describe must run before the return below, which moves `fields` out from under the visitor.
    c.Describe(visitor);
    return {{"type", c.TypeName()}, {"fields", std::move(fields)}};
}

json NodeJson(const Scene& scene, const Node& n) {
    json components = json::array();
    for (SlotId id : n.componentIds()) {
        // An id that no longer resolves is skipped, so the array can be shorter than
        // componentIds().
        if (Component* c = scene.ResolveComponent(id)) components.push_back(ComponentJson(*c));
    }
    return {
        {"path", n.path()},
        {"name", n.name},
        {"tag", n.tag},
        {"layer", LayerName(n.layer())},
        {"activeSelf", n.activeSelf()},
        {"activeInHierarchy", n.activeInHierarchy()},
        {"position", Fields::ToJson(n.position())},
        {"rotation", Fields::ToJson(QuatToEuler(n.rotation()))},
        {"localScale", Fields::ToJson(n.localScale())},
        {"components", std::move(components)},
    };
}

}  // namespace

json Snapshot(const Scene& scene) {
    json nodes = json::array();
    // Array order is kept in the dump, so visiting the same nodes in another order changes the
    // hash.
    scene.ForEachNode([&](Node& n) { nodes.push_back(NodeJson(scene, n)); });
    json preferences = json::object();
    // Without preferences the object stays empty, which hashes the same as preferences holding no
    // values.
    if (const Preferences* prefs = scene.preferences()) {
        for (const auto& [key, value] : prefs->values()) preferences[key] = Fields::ToJson(value);
    }
    return {
        {"scene", scene.name},
        {"clock", ClockJson(scene.clock())},
        {"preferences", std::move(preferences)},
        {"nodes", std::move(nodes)},
    };
}

uint64_t SnapshotHash(const json& snapshot) {
    // dump() sorts object keys and prints each number in its shortest round-trip form, so equal
    // snapshots give equal text.
    const std::string text = snapshot.dump();
    // 64-bit FNV-1a: xor in each byte, then multiply, letting the unsigned product wrap.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char ch : text) {
        hash ^= ch;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string HashText(uint64_t hash) {
    // Sixteen hex digits plus the terminator; zero padding keeps the width fixed, so 255 gives
    // "00000000000000ff".
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

}  // namespace hk
