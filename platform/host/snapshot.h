#pragma once
// A JSON picture of a running scene (clock, preferences, every node and every component's fields)
// and a hash of it that is the same on every run that played out the same way.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace hk {

class Scene;

/// The scene as JSON: "scene", "clock", "preferences" and "nodes" (depth first, creation order).
nlohmann::json Snapshot(const Scene& scene);

/// FNV-1a 64 of the snapshot's canonical text (sorted keys, floats in shortest round-trip form).
uint64_t SnapshotHash(const nlohmann::json& snapshot);

/// The hash as 16 lower-case hex digits, as the command line prints it.
std::string HashText(uint64_t hash);

}  // namespace hk
