#pragma once
// Helpers shared by the model builders: repeatable colour variation and a one-part model.

#include <algorithm>
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/render/model.h"

namespace hk {

/// A repeatable hash of an integer to [0, 1).
inline float Hash01(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<float>(x & 0xffffffU) / static_cast<float>(0x1000000);
}

/// `c` made lighter or darker by up to `amount` (the same for the same seed).
inline glm::vec4 Jitter(glm::vec4 c, uint32_t seed, float amount) {
    const float k = 1.0f + (Hash01(seed) * 2.0f - 1.0f) * amount;
    return glm::vec4(glm::clamp(glm::vec3(c) * k, 0.0f, 1.0f), c.a);
}

/// Colour from 0-255 components.
inline glm::vec4 Rgb(int r, int g, int b) {
    return glm::vec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                     static_cast<float>(b) / 255.0f, 1.0f);
}

/// A static model of one mesh, split into one part per surface pattern (each pattern is its own
/// shader, so a mesh drawn in one call has one).
inline Model SinglePartModel(std::vector<LibraryMesh>& meshes, const std::string& name,
                             MeshData data) {
    Model m;
    m.name = name;
    std::vector<MeshData> byPattern(5);
    for (std::size_t i = 0; i + 2 < data.indices.size(); i += 3) {
        const int pattern = static_cast<int>(data.vertices[data.indices[i]].pattern);
        MeshData& target = byPattern[static_cast<std::size_t>(std::clamp(pattern, 0, 4))];
        for (int k = 0; k < 3; ++k) {
            target.vertices.push_back(data.vertices[data.indices[i + static_cast<std::size_t>(k)]]);
            target.indices.push_back(static_cast<uint32_t>(target.vertices.size() - 1));
        }
    }
    for (std::size_t k = 0; k < byPattern.size(); ++k) {
        if (byPattern[k].indices.empty()) continue;
        ModelPart p;
        p.mesh =
            AddLibraryMesh(meshes, m.parts.empty() ? name : name + "/pattern" + std::to_string(k),
                           std::move(byPattern[k]));
        m.parts.push_back(p);
    }
    if (m.parts.empty()) {
        ModelPart p;
        p.mesh = AddLibraryMesh(meshes, name, MeshData{});
        m.parts.push_back(p);
    }
    return m;
}

/// Vertex colour alpha above this marks a self-lit vertex (eyes, embers): drawn at full colour.
inline constexpr float kSelfLit = 2.0f;

}  // namespace hk
